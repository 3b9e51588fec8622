import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';

const tool = path.resolve('tools/folder-graph.mjs');

function check(root?: string): { status: number; output: string } {
  try {
    return { status: 0, output: execFileSync('node', [tool, ...(root ? [root] : [])], { encoding: 'utf8' }) };
  } catch (error) {
    const failed = error as { status: number; stdout: string };
    return { status: failed.status, output: failed.stdout };
  }
}

let roots: string[] = [];
afterEach(() => {
  for (const root of roots) fs.rmSync(root, { recursive: true, force: true });
  roots = [];
});

// A project of the given files, each importing the others it names.
function project(files: Record<string, string[]>): string {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'folder-graph-'));
  roots.push(root);
  for (const [file, imports] of Object.entries(files)) {
    const full = path.join(root, file);
    fs.mkdirSync(path.dirname(full), { recursive: true });
    const lines = imports.map((target) => {
      let specifier = path.relative(path.dirname(full), path.join(root, target)).replace(/\.tsx?$/, '');
      if (!specifier.startsWith('.')) specifier = `./${specifier}`;
      return `import { x } from '${specifier}';`;
    });
    fs.writeFileSync(full, `${lines.join('\n')}\nexport const x = 1;\n`);
  }
  return root;
}

// Output features as they stand: video and publishing use the image export.
const features = {
  'ui/base/api.ts': [],
  'ui/editor/store.ts': ['ui/base/api.ts'],
  'ui/output/export/exportImages.ts': ['ui/editor/store.ts'],
  'ui/output/video/videoCapture.ts': ['ui/output/export/exportImages.ts'],
  'ui/output/publish/publishCapture.ts': ['ui/output/export/exportImages.ts'],
  'ui/output/variants/variants.ts': ['ui/editor/store.ts'],
  'ui/app/App.tsx': ['ui/output/video/videoCapture.ts', 'ui/output/variants/variants.ts'],
};

describe('the folder check', () => {
  it('passes on the project as it is and prints the order of the output features', () => {
    const { status, output } = check();
    expect(status).toBe(0);
    expect(output).toContain('ui/output/\n');
    expect(output).toMatch(/^ {2}video -> export$/m);
    expect(output).toMatch(/^ {2}publish -> export$/m);
    expect(output).not.toContain('circle');
  });

  it.each([
    ['the features as they stand', {}, 0, []],
    [
      'the export using the video, against the order',
      { 'ui/output/export/exportImages.ts': ['ui/editor/store.ts', 'ui/output/video/videoCapture.ts'] },
      1,
      ['circle: export <-> video', 'ui/output/export/exportImages.ts -> ui/output/video/videoCapture.ts'],
    ],
    [
      'a file at the output folder’s top used by a feature it uses',
      {
        'ui/output/shared.ts': ['ui/output/export/exportImages.ts'],
        'ui/output/export/exportImages.ts': ['ui/output/shared.ts'],
      },
      1,
      ['circle: (top) <-> export'],
    ],
    [
      'a circle through three features',
      {
        'ui/output/export/exportImages.ts': ['ui/output/variants/variants.ts'],
        'ui/output/variants/variants.ts': ['ui/output/video/videoCapture.ts'],
      },
      1,
      ['circle: export <-> variants <-> video'],
    ],
    [
      'the editor using the output, against the order of the top folders',
      { 'ui/editor/store.ts': ['ui/base/api.ts', 'ui/output/variants/variants.ts'] },
      1,
      ['circle: editor <-> output'],
    ],
    [
      'a test of the export that uses the video',
      { 'ui/output/export/exportImages.test.ts': ['ui/output/video/videoCapture.ts'] },
      0,
      [],
    ],
  ])('%s', (_, change, status, lines) => {
    const result = check(project({ ...features, ...change }));
    expect(result.status).toBe(status);
    for (const line of lines) expect(result.output).toContain(line);
    if (status === 0) expect(result.output).not.toContain('circle');
  });
});
