// The storage commands against their native floor; the program prints its
// own table of ratios.
import { execFileSync } from 'node:child_process';
import { it } from 'vitest';
import { benchBin } from './support';

it('save_asset and import_capture_files against their floor', () => {
  console.log('\n' + execFileSync(benchBin('bench_storage'), { encoding: 'utf8' }));
});
