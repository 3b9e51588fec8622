import { afterEach, describe, expect, it } from 'vitest';
import { outputRunning, whenNoOutputRuns } from '../../editor/outputRun';
import { useExportStatus } from './exportStatus';

afterEach(() => useExportStatus.setState({ exportBusy: false, exportAllBusy: false }));

describe('the export flags', () => {
  it('tell the editor an output runs while either is set, and wake its waiters only when both are clear', async () => {
    let woken = 0;
    void whenNoOutputRuns().then(() => woken++);
    await Promise.resolve();
    expect(woken).toBe(1);

    useExportStatus.setState({ exportAllBusy: true });
    expect(outputRunning()).toBe(true);
    void whenNoOutputRuns().then(() => woken++);
    useExportStatus.setState({ exportBusy: true, exportAllBusy: false });
    expect(outputRunning()).toBe(true);
    // The progress of a running export changes nothing.
    useExportStatus.setState({ progress: { done: 1, total: 2 } });
    await new Promise((r) => setTimeout(r, 0));
    expect(woken).toBe(1);
    useExportStatus.setState({ exportBusy: false });
    expect(outputRunning()).toBe(false);
    await new Promise((r) => setTimeout(r, 0));
    expect(woken).toBe(2);
  });
});
