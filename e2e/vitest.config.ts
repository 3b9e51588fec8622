import { configDefaults, defineConfig } from 'vitest/config';
import { fileURLToPath } from 'node:url';

export default defineConfig({
  test: {
    root: fileURLToPath(new URL('..', import.meta.url)),
    include: ['e2e/**/*.test.ts'],
    // The soak checks take many minutes and run by hand, with their own configuration.
    exclude: [...configDefaults.exclude, 'e2e/soak/**'],
    environment: 'node',
    // One real window and one browser at a time on the shared X server.
    fileParallelism: false,
    testTimeout: 120_000,
    hookTimeout: 120_000,
    reporters: ['default', './tools/margins.ts'],
  },
});
