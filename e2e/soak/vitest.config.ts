import { defineConfig } from 'vitest/config';
import { fileURLToPath } from 'node:url';

// The soak checks: run by hand, they take many minutes each, so the default
// end-to-end run leaves them out.
export default defineConfig({
  test: {
    root: fileURLToPath(new URL('../..', import.meta.url)),
    include: ['e2e/soak/**/*.test.ts'],
    environment: 'node',
    // One real window at a time on the shared X server.
    fileParallelism: false,
    testTimeout: 3 * 3_600_000,
    hookTimeout: 120_000,
    reporters: ['default', './tools/margins.ts'],
  },
});
