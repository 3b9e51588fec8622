import { fileURLToPath } from 'node:url';
import path from 'node:path';

export const repoRoot = fileURLToPath(new URL('../..', import.meta.url));
export const tavroBinary = process.env.TAVRO_BINARY ?? path.join(repoRoot, 'build/release/tavro');
export const uiDist = path.join(repoRoot, 'ui/dist');
