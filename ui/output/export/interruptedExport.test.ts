import { beforeEach, describe, expect, it, vi } from 'vitest';

const key = 'tavro.export-all-running';
// Each import is a page of its own: the note is taken once per page.
const page = async () => {
  vi.resetModules();
  return import('./interruptedExport');
};

beforeEach(() => localStorage.clear());

describe('the note of a running Export All', () => {
  it('tells a later page how far the export got when it never ended, and only once', async () => {
    const first = await page();
    const running = first.exportAllRunning('/home/me/out', 12);
    running.wrote(1);
    running.wrote(5);
    const next = await page();
    expect(next.takeStoppedExport()).toEqual({ folder: '/home/me/out', written: 5, total: 12 });
    // The same page asks again (the frame's start-up may run twice).
    expect(next.takeStoppedExport()).toEqual({ folder: '/home/me/out', written: 5, total: 12 });
    expect((await page()).takeStoppedExport()).toBeNull();
  });

  it('leaves nothing once the export has ended, finished or failed', async () => {
    const running = (await page()).exportAllRunning('/out', 3);
    running.wrote(2);
    running.ended();
    expect(localStorage.getItem(key)).toBeNull();
    expect((await page()).takeStoppedExport()).toBeNull();
  });

  it.each([
    ['not JSON', '{'],
    ['no folder', JSON.stringify({ written: 1, total: 2 })],
    ['more written than in all', JSON.stringify({ folder: '/o', written: 3, total: 2 })],
    ['a count that is no count', JSON.stringify({ folder: '/o', written: -1, total: 2 })],
    ['a list', '[]'],
  ])('drops a note that is %s', async (_, text) => {
    localStorage.setItem(key, text);
    expect((await page()).takeStoppedExport()).toBeNull();
    expect(localStorage.getItem(key)).toBeNull();
  });
});
