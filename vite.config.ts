import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { fontFaces } from './tools/fontFaces.ts';

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url));

export default defineConfig({
  root: here('./ui/assets'),
  publicDir: here('./ui/assets/public'),
  base: '/',
  plugins: [react()],
  css: { postcss: { plugins: [fontFaces()] } },
  build: {
    outDir: here('./ui/dist'),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
    target: 'es2022',
  },
  server: { fs: { allow: [here('.')] } },
  test: {
    root: here('.'),
    include: ['ui/**/*.test.{ts,tsx}', 'tools/**/*.test.ts'],
    environment: 'happy-dom',
    reporters: ['default', './tools/margins.ts'],
  },
});
