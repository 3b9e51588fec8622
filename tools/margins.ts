// A Vitest reporter that prints, after the run, the slowest tests and hooks
// beside the limit each runs under, so a test drifting towards its limit
// shows in every run's log before it fails one.
import path from 'node:path';
import type { Reporter, ReportedHookContext, TestCase, TestModule, Vitest } from 'vitest/node';

interface Row {
  what: string;
  ms: number;
  limit: number;
}

const shown = 5;

export default class MarginsReporter implements Reporter {
  private root = '';
  private testTimeout = 5_000;
  private hookTimeout = 10_000;
  private rows: Row[] = [];
  private hookStarts = new Map<string, number>();

  onInit(vitest: Vitest) {
    this.root = vitest.config.root;
    this.testTimeout = vitest.config.testTimeout;
    this.hookTimeout = vitest.config.hookTimeout;
  }

  onTestRunStart() {
    this.rows = [];
    this.hookStarts.clear();
  }

  onTestCaseResult(test: TestCase) {
    const { duration } = test.diagnostic() ?? { duration: 0 };
    this.rows.push({
      what: this.name(test.module, test.fullName),
      ms: duration,
      limit: test.options.timeout ?? this.testTimeout,
    });
  }

  // Hooks report no duration of their own: the time between their start and
  // end as this process hears of them, against the configured hook limit
  // (none of the suites gives a hook a limit of its own).
  onHookStart(hook: ReportedHookContext) {
    this.hookStarts.set(this.hookKey(hook), performance.now());
  }

  onHookEnd(hook: ReportedHookContext) {
    const key = this.hookKey(hook);
    const start = this.hookStarts.get(key);
    if (start === undefined) return;
    this.hookStarts.delete(key);
    this.rows.push({ what: key, ms: performance.now() - start, limit: this.hookTimeout });
  }

  onTestRunEnd() {
    if (this.rows.length === 0) return;
    const line = ({ ms, limit, what }: Row) => {
      const share = String(Math.round((100 * ms) / limit)).padStart(2);
      return `  ${(ms / 1000).toFixed(2).padStart(7)} s of ${(limit / 1000).toFixed(0).padStart(3)} s (${share} %)  ${what}`;
    };
    const slowest = [...this.rows].sort((a, b) => b.ms - a.ms).slice(0, shown);
    const nearest = [...this.rows].sort((a, b) => b.ms / b.limit - a.ms / a.limit).slice(0, shown);
    console.log(
      ['', 'Slowest tests and hooks:', ...slowest.map(line), 'Nearest their limits:', ...nearest.map(line)].join('\n'),
    );
  }

  private name(module: TestModule, title: string) {
    return `${path.relative(this.root, module.moduleId)} > ${title}`;
  }

  private hookKey(hook: ReportedHookContext) {
    const entity = hook.entity;
    const module = entity.type === 'module' ? entity : entity.module;
    const title = entity.type === 'module' ? '' : ` ${entity.fullName}`;
    return `${this.name(module, hook.name)}${title}`;
  }
}
