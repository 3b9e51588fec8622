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

// A project of the given files: each either imports the files it names or
// holds the text given, as it is spelled.
type Files = Record<string, string[] | string>;

function project(files: Files): string {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'folder-graph-'));
  roots.push(root);
  for (const [file, uses] of Object.entries(files)) {
    const full = path.join(root, file);
    fs.mkdirSync(path.dirname(full), { recursive: true });
    if (typeof uses === 'string') {
      fs.writeFileSync(full, uses);
      continue;
    }
    const lines = uses.map((target) => {
      let specifier = path.relative(path.dirname(full), path.join(root, target)).replace(/\.tsx?$/, '');
      if (!specifier.startsWith('.')) specifier = `./${specifier}`;
      return `import { x } from '${specifier}';`;
    });
    fs.writeFileSync(full, `${lines.join('\n')}\nexport const x = 1;\n`);
  }
  return root;
}

// The folders as drawn: video and publishing use the image export, the
// variants may; the native layers each include the one below.
const features: Files = {
  'ui/base/api.ts': [],
  'ui/editor/store.ts': ['ui/base/api.ts'],
  'ui/library/library.ts': ['ui/editor/store.ts'],
  'ui/translation/translate.ts': ['ui/editor/store.ts'],
  'ui/output/export/exportImages.ts': ['ui/editor/store.ts'],
  'ui/output/video/videoCapture.ts': ['ui/output/export/exportImages.ts'],
  'ui/output/publish/publishCapture.ts': ['ui/output/export/exportImages.ts'],
  'ui/output/variants/variants.ts': ['ui/editor/store.ts', 'ui/output/export/exportImages.ts'],
  'ui/app/App.tsx': ['ui/output/video/videoCapture.ts', 'ui/output/variants/variants.ts', 'ui/base/api.ts'],
  'src/base/result.hpp': '#include <string>\n',
  'src/platform/process.hpp': '#include "base/result.hpp"\n#include <sys/types.h>\n',
  'src/platform/process_linux.cpp': '#include "process.hpp"\n#include <spawn.h>\n',
  'src/storage/vault.hpp': '#include "platform/process.hpp"\n',
  'src/publish/store.cpp': '#include "storage/vault.hpp"\n',
  'src/translate/deepl.hpp': '#include "storage/vault.hpp"\n',
};

describe('the folder check', () => {
  it('passes on the project as it is and prints the order of the output features', () => {
    const { status, output } = check();
    expect(status).toBe(0);
    expect(output).toContain('ui/output/\n');
    expect(output).toMatch(/^ {2}video -> export$/m);
    expect(output).toMatch(/^ {2}publish -> export$/m);
    expect(output).not.toContain('out of order');
  });

  const breaches: [string, Files, string[]][] = [
    [
      'the library using the translation beside it',
      { 'ui/library/library.ts': ['ui/editor/store.ts', 'ui/translation/translate.ts'] },
      [
        'out of order: library -> translation (translation is beside library)',
        'ui/library/library.ts -> ui/translation/translate.ts',
      ],
    ],
    [
      'the variants using the video beside them',
      { 'ui/output/variants/variants.ts': ['ui/output/video/videoCapture.ts'] },
      [
        'out of order: variants -> video (video is beside variants)',
        'ui/output/variants/variants.ts -> ui/output/video/videoCapture.ts',
      ],
    ],
    [
      'the export using the video above it',
      { 'ui/output/export/exportImages.ts': ['ui/editor/store.ts', 'ui/output/video/videoCapture.ts'] },
      ['out of order: export -> video (video is above export)'],
    ],
    [
      'the editor using the output above it',
      { 'ui/editor/store.ts': ['ui/base/api.ts', 'ui/output/variants/variants.ts'] },
      ['out of order: editor -> output (output is above editor)'],
    ],
    [
      'a file at the output folder’s top, which the drawing does not show',
      { 'ui/output/shared.ts': ['ui/output/export/exportImages.ts'] },
      ['out of order: (top) -> export ((top) is not in the drawing)'],
    ],
    [
      'a folder the drawing does not show',
      { 'ui/extras/extra.ts': ['ui/base/api.ts'] },
      ['out of order: extras -> base (extras is not in the drawing)'],
    ],
    [
      'a worker taken from a feature beside',
      {
        'ui/output/video/encoder.ts':
          "export const w = new Worker(new URL('../publish/publishCapture.ts', import.meta.url));\n",
      },
      ['out of order: video -> publish (publish is beside video)'],
    ],
    [
      'an include from the platform written with ../',
      { 'src/platform/process_linux.cpp': '#include "../storage/vault.hpp"\n' },
      [
        'out of order: platform -> storage (storage is above platform)',
        'src/platform/process_linux.cpp -> src/storage/vault.hpp',
      ],
    ],
    [
      'an include from the platform in angle brackets',
      { 'src/platform/process_linux.cpp': '#include <storage/vault.hpp>\n' },
      ['out of order: platform -> storage (storage is above platform)'],
    ],
    [
      'an include from the platform through another folder',
      { 'src/platform/process_linux.cpp': '  #  include "base/../storage/vault.hpp"\n' },
      ['out of order: platform -> storage (storage is above platform)'],
    ],
    [
      'the publishing including the translation beside it',
      { 'src/publish/store.cpp': '#include "storage/vault.hpp"\n#include "translate/deepl.hpp"\n' },
      ['out of order: publish -> translate (translate is beside publish)'],
    ],
  ];

  it.each(breaches)('fails on %s', (_, change, lines) => {
    const result = check(project({ ...features, ...change }));
    expect(result.status).toBe(1);
    for (const line of lines) expect(result.output).toContain(line);
  });

  it.each([
    ['the folders as drawn', {}],
    [
      'a test of the export that uses the video',
      { 'ui/output/export/exportImages.test.ts': ['ui/output/video/videoCapture.ts'] },
    ],
    [
      'a native test that includes a layer above',
      { 'src/platform/process_test.cpp': '#include "storage/vault.hpp"\n' },
    ],
  ])('passes on %s', (_, change) => {
    const result = check(project({ ...features, ...change }));
    expect(result.output).not.toContain('out of order');
    expect(result.status).toBe(0);
  });
});
