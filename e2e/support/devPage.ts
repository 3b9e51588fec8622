// A test page under e2e/ served from its sources by Vite's dev server.
import fs from 'node:fs';
import path from 'node:path';
import react from '@vitejs/plugin-react';
import { createServer, type ViteDevServer } from 'vite';
import { fontFaces } from '../../tools/fontFaces.ts';
import { repoRoot } from './paths';

export interface DevPage {
  url: string;
  close(): Promise<void>;
}

export async function serveDevPage(folder: string): Promise<DevPage> {
  const server: ViteDevServer = await createServer({
    configFile: false,
    root: path.join(repoRoot, folder),
    plugins: [react()],
    css: { postcss: { plugins: [fontFaces()] } },
    logLevel: 'error',
    server: {
      host: '127.0.0.1',
      port: 0,
      fs: { allow: [repoRoot, fs.realpathSync(path.join(repoRoot, 'node_modules'))] },
    },
  });
  await server.listen();
  return { url: server.resolvedUrls!.local[0], close: () => server.close() };
}

// The same page built for production into a temporary folder, for figures
// that the dev server's unbundled modules and React's checks would distort.
export async function buildDevPage(folder: string, outDir: string): Promise<void> {
  const { build } = await import('vite');
  await build({
    configFile: false,
    root: path.join(repoRoot, folder),
    plugins: [react()],
    css: { postcss: { plugins: [fontFaces()] } },
    logLevel: 'error',
    build: { outDir, emptyOutDir: true, assetsInlineLimit: 0, chunkSizeWarningLimit: 8192 },
  });
}
