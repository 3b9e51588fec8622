import { defineConfig } from 'vitest/config';
import { fileURLToPath } from 'node:url';

// Benchmarks run one at a time and print their ratios; they assert nothing.
export default defineConfig({
  test: {
    root: fileURLToPath(new URL('..', import.meta.url)),
    include: ['bench/**/*.bench.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 600_000,
    hookTimeout: 120_000,
  },
});
