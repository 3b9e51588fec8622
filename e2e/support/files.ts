// Files the real program wrote, as the tests look at them.
import fs from 'node:fs';
import path from 'node:path';

// Every file below the folder, as relative paths in sorted order.
export function listFiles(root: string): string[] {
  return fs
    .readdirSync(root, { recursive: true, withFileTypes: true })
    .filter((e) => e.isFile())
    .map((e) => path.relative(root, path.join(e.parentPath, e.name)))
    .sort();
}
