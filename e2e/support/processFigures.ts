// The figures of a process that the long-run checks follow: address space and
// resident memory in MiB, memory mappings and open files.
import fs from 'node:fs';
import { settled } from './poll';

export interface Figures {
  addressSpace: number;
  resident: number;
  mappings: number;
  files: number;
}

const mappingsOf = (pid: string) => fs.readFileSync(`/proc/${pid}/maps`, 'utf8').trimEnd().split('\n').length;

export function figuresOf(pid: string): Figures {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const mib = (key: string) => Math.round(Number(new RegExp(`^${key}:\\s+(\\d+) kB$`, 'm').exec(status)![1]) / 1024);
  return {
    addressSpace: mib('VmSize'),
    resident: mib('VmRSS'),
    mappings: mappingsOf(pid),
    files: fs.readdirSync(`/proc/${pid}/fd`).length,
  };
}

// The figures once the process has settled after its work. The web view's
// allocator goes on handing back the pages that work left free for seconds
// after the page is idle, and each page handed back can split a mapping, so
// the count read at once is the count of a moment: it is taken once it has
// not changed for `quietMs` (and at most after `limitMs`).
export async function settledFigures(pid: string, quietMs = 5000, limitMs = 60_000): Promise<Figures> {
  await settled(() => mappingsOf(pid), quietMs, limitMs);
  return figuresOf(pid);
}
