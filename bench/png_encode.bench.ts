// The store images' RGB encoder against the RGBA files written before, on one
// composed slide (bench_png_encode).
import { execFileSync } from 'node:child_process';
import { it } from 'vitest';
import { benchBin } from './support';

it('RGB store PNG against the former RGBA file', () => {
  console.log('\n' + execFileSync(benchBin('bench_png_encode'), { encoding: 'utf8' }).trim());
});
