// Polls a check on the test's side (files, counters) until it holds.
export async function until(check: () => boolean, what: string, timeoutMs = 20_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// What `read` gives once it has stayed the same for `quietMs` (read every
// 250 ms), or what it gives after `limitMs`.
export async function settled<T>(read: () => T, quietMs: number, limitMs: number): Promise<T> {
  const start = Date.now();
  let value = read();
  let since = start;
  while (Date.now() - since < quietMs && Date.now() - start < limitMs) {
    await new Promise((resolve) => setTimeout(resolve, 250));
    const now = read();
    if (now !== value) [value, since] = [now, Date.now()];
  }
  return value;
}
