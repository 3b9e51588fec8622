// The figures of a process that the long-run checks follow: address space and
// resident memory in MiB, memory mappings and open files.
import fs from 'node:fs';
import { settled } from './poll';

export interface Figures {
  addressSpace: number;
  resident: number;
  mappings: number;
  // The mappings that lie in the allocators' heaps: the anonymous ranges the
  // web view's allocators reserve without backing (flag "nr") and commit and
  // hand back page by page. Each page run handed back is a mapping of its
  // own (the web view's allocator marks it left out of core dumps), so their
  // count follows where the live objects happen to lie, not what is held.
  heapMappings: number;
  files: number;
}

const mappingsOf = (pid: string) => fs.readFileSync(`/proc/${pid}/maps`, 'utf8').trimEnd().split('\n').length;

// The mappings of a process's smaps that are anonymous and reserved without
// backing.
export function heapMappingsIn(smaps: string): number {
  let count = 0;
  let anonymous = false;
  for (const line of smaps.split('\n')) {
    const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) anonymous = head[1] === '';
    else if (anonymous && line.startsWith('VmFlags:') && line.split(/\s+/).includes('nr')) count++;
  }
  return count;
}

export function figuresOf(pid: string): Figures {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const mib = (key: string) => Math.round(Number(new RegExp(`^${key}:\\s+(\\d+) kB$`, 'm').exec(status)![1]) / 1024);
  const smaps = fs.readFileSync(`/proc/${pid}/smaps`, 'utf8');
  return {
    addressSpace: mib('VmSize'),
    resident: mib('VmRSS'),
    mappings: smaps.split('\n').filter((line) => line.startsWith('VmFlags:')).length,
    heapMappings: heapMappingsIn(smaps),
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
