#!/usr/bin/env node
// Prints which top folders under ui/ and src/ use which (tests and benchmarks
// aside), and which feature folders inside ui/output use which, and fails
// when a folder uses one that is not below it in the README's drawing: one
// beside it, above it, or one the drawing does not show.
//   node tools/folder-graph.mjs [root]   (the project's root when none is named)
import { readdirSync, readFileSync, existsSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), '..'));

// The README's drawing, row by row from the top: a folder may use the
// folders of the rows below its own, never one of its own row or above.
// Files at the top of a feature folder count as the folder "(top)", which the
// drawing does not show.
const drawings = {
  ui: [['app'], ['library', 'output', 'translation'], ['editor'], ['base']],
  'ui/output': [['publish', 'video', 'variants'], ['export']],
  src: [['shell'], ['commands'], ['emulator', 'publish', 'translate'], ['storage'], ['platform'], ['base']],
};

function walk(dir, keep) {
  const out = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) out.push(...walk(path, keep));
    else if (keep(entry.name)) out.push(path);
  }
  return out;
}

function topFolder(base, file) {
  const parts = relative(base, file).split(sep);
  return parts.length > 1 ? parts[0] : null;
}

const isFile = (path) => existsSync(path) && statSync(path).isFile();

function resolveModule(from, specifier) {
  const bare = resolve(dirname(from), specifier.replace(/\?.*$/, ''));
  const tries = [
    bare,
    ...['.ts', '.tsx', '.js', '.mjs', '.css', '.json'].map((ext) => bare + ext),
    ...['index.ts', 'index.tsx'].map((name) => join(bare, name)),
  ];
  return tries.find(isFile) ?? bare;
}

const isTest = (name) => /\.test\.(ts|tsx)$/.test(name) || /_test\.cpp$/.test(name);

// Static and dynamic imports, re-exports, and the addresses of workers and
// other files taken relative to the module.
const importPattern = /(?:\bfrom\s*|\bimport\s*\(\s*|\bimport\s+|\bnew\s+URL\s*\(\s*)['"`](\.{1,2}\/[^'"`]+)['"`]/g;

function interfaceEdges(base, top) {
  const edges = new Map();
  if (!existsSync(base)) return edges;
  for (const file of walk(base, (name) => /\.(ts|tsx)$/.test(name) && !isTest(name))) {
    const from = topFolder(base, file) ?? top;
    if (from === null) continue;
    for (const match of readFileSync(file, 'utf8').matchAll(importPattern)) {
      const target = resolveModule(file, match[1]);
      if (!target.startsWith(base + sep)) continue;
      const to = topFolder(base, target) ?? top;
      if (to !== null && to !== from) add(edges, from, to, `${relative(root, file)} -> ${relative(root, target)}`);
    }
  }
  return edges;
}

// The file an include names, found as the compiler finds it: a quoted name
// first beside the including file, then from src/ (the include path); a name
// in angle brackets from src/ only. A name found nowhere (made by the build)
// counts where it would be: beside the file when it starts with a dot.
function includeTarget(base, file, spelled, quoted) {
  const name = spelled.replaceAll('\\', '/');
  const beside = resolve(dirname(file), name);
  const fromBase = resolve(base, name);
  if (quoted && isFile(beside)) return beside;
  if (isFile(fromBase)) return fromBase;
  if (!quoted) return null;
  return name.startsWith('.') ? beside : fromBase;
}

function nativeEdges() {
  const base = join(root, 'src');
  const edges = new Map();
  if (!existsSync(base)) return edges;
  const pattern = /^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)/gm;
  for (const file of walk(base, (name) => /\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inc|ipp|S)$/.test(name) && !isTest(name))) {
    const from = topFolder(base, file);
    if (from === null) continue;
    for (const match of readFileSync(file, 'utf8').matchAll(pattern)) {
      const target = includeTarget(base, file, match[1] ?? match[2], match[1] !== undefined);
      if (target === null || !target.startsWith(base + sep)) continue;
      const to = topFolder(base, target);
      if (to !== null && to !== from) add(edges, from, to, `${relative(root, file)} -> ${relative(root, target)}`);
    }
  }
  return edges;
}

function add(edges, from, to, why) {
  if (!edges.has(from)) edges.set(from, new Map());
  const targets = edges.get(from);
  if (!targets.has(to)) targets.set(to, []);
  targets.get(to).push(why);
}

// Why a use breaks the drawing, or null when the target is below the user.
function breach(rows, from, to) {
  const row = (folder) => rows.findIndex((r) => r.includes(folder));
  if (row(from) < 0) return `${from} is not in the drawing`;
  if (row(to) < 0) return `${to} is not in the drawing`;
  if (row(to) === row(from)) return `${to} is beside ${from}`;
  if (row(to) < row(from)) return `${to} is above ${from}`;
  return null;
}

let failed = false;
for (const [side, edges] of [
  ['ui', interfaceEdges(join(root, 'ui'), null)],
  ['ui/output', interfaceEdges(join(root, 'ui/output'), '(top)')],
  ['src', nativeEdges()],
]) {
  console.log(`${side}/`);
  for (const from of [...edges.keys()].sort()) {
    console.log(`  ${from} -> ${[...edges.get(from).keys()].sort().join(', ')}`);
  }
  for (const from of [...edges.keys()].sort()) {
    for (const [to, why] of [...edges.get(from)].sort(([a], [b]) => a.localeCompare(b))) {
      const reason = breach(drawings[side], from, to);
      if (reason === null) continue;
      failed = true;
      console.log(`  out of order: ${from} -> ${to} (${reason})`);
      console.log(`    ${why[0]}${why.length > 1 ? ` (and ${why.length - 1} more)` : ''}`);
    }
  }
}
process.exit(failed ? 1 : 0);
