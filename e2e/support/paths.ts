import { fileURLToPath } from 'node:url';
import path from 'node:path';

export const repoRoot = fileURLToPath(new URL('../..', import.meta.url));
export const tavroBinary = process.env.TAVRO_BINARY ?? path.join(repoRoot, 'build/release/tavro');
// The same program one patch version further on, built beside it for the update test.
export const tavroNextBinary = process.env.TAVRO_NEXT_BINARY ?? path.join(path.dirname(tavroBinary), 'tavro_next');
export const uiDist = path.join(repoRoot, 'ui/dist');
// Closes a window of a process as the window manager's close button does.
export const wmCloseBinary = path.join(path.dirname(tavroBinary), 'tavro_wm_close');
