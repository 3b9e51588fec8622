// A 10 MB screenshot through asc_upload_screenshot in 5 parts against one
// plain curl PUT of the same bytes, both to a loopback fake (bench_asc_upload).
import { execFileSync } from 'node:child_process';
import { it } from 'vitest';
import { benchBin } from './support';

it('App Store Connect upload against a plain PUT', () => {
  console.log('\n' + execFileSync(benchBin('bench_asc_upload'), { encoding: 'utf8' }).trim());
});
