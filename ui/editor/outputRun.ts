// Whether an output (Export All, the single export, the capture of a video or
// of an upload) is drawing the document now. An output steps the canvas
// through slides, languages and variants over many tasks, so a change that
// replaces or rewrites the document meanwhile (another project opened or
// restored, a template, a translation landing) would show in some of its
// images and not in others, or land on the slide the output happens to show.
// Such changes wait or are refused while this is set; the outputs' own
// status sets it.

let running = false;
let waiting: Array<() => void> = [];

export function outputRunning(): boolean {
  return running;
}

export function setOutputRunning(flag: boolean): void {
  running = flag;
  if (flag) return;
  const woken = waiting;
  waiting = [];
  for (const wake of woken) wake();
}

// Resolves once no output runs: at once when none does. Another output may
// have started by the time a woken waiter runs, so it looks again.
export async function whenNoOutputRuns(): Promise<void> {
  while (running) await new Promise<void>((resolve) => waiting.push(resolve));
}
