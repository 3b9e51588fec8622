// JSON from a file's text. Editors on some systems save UTF-8 with a
// byte-order mark; the browser's own file reading drops it, the shell's text
// read keeps it, and JSON.parse refuses it, so one leading mark is skipped
// here, as RFC 8259 allows a reader to.
export function parseJsonText(text: string): unknown {
  return JSON.parse(text.startsWith('\uFEFF') ? text.slice(1) : text);
}
