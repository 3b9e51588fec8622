#!/usr/bin/env node
// Prints which top folders under ui/ and src/ depend on which (tests and
// benchmarks aside), and which feature folders inside ui/output depend on
// which, and fails when folders of one level depend on each other in a
// circle, so the order of the layers stays the one the README shows.
//   node tools/folder-graph.mjs [root]   (the project's root when none is named)
import { readdirSync, readFileSync, existsSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), '..'));

// Folders whose own sub-folders are features, each allowed to use another in
// one direction only; files at such a folder's top count as one more node.
const featureFolders = ['ui/output'];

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

function resolveModule(from, specifier) {
  const bare = resolve(dirname(from), specifier);
  const tries = [
    bare,
    ...['.ts', '.tsx', '.js', '.mjs', '.css', '.json'].map((ext) => bare + ext),
    ...['index.ts', 'index.tsx'].map((name) => join(bare, name)),
  ];
  return tries.find((path) => existsSync(path) && statSync(path).isFile()) ?? bare;
}

const isTest = (name) => /\.test\.(ts|tsx)$/.test(name) || /_test\.cpp$/.test(name);

function interfaceEdges(base = join(root, 'ui'), top = null) {
  const edges = new Map();
  if (!existsSync(base)) return edges;
  const pattern = /(?:\bfrom\s*|\bimport\s*\(\s*|\bimport\s+)['"](\.{1,2}\/[^'"]+)['"]/g;
  for (const file of walk(base, (name) => /\.(ts|tsx)$/.test(name) && !isTest(name))) {
    const from = topFolder(base, file) ?? top;
    if (from === null) continue;
    for (const match of readFileSync(file, 'utf8').matchAll(pattern)) {
      const target = resolveModule(file, match[1]);
      if (!target.startsWith(base + sep)) continue;
      const to = topFolder(base, target) ?? top;
      if (to !== null && to !== from) add(edges, from, to, `${relative(root, file)} -> ${relative(root, target)}`);
    }
  }
  return edges;
}

function nativeEdges() {
  const base = join(root, 'src');
  const edges = new Map();
  if (!existsSync(base)) return edges;
  const pattern = /^\s*#\s*include\s+"([^"]+)"/gm;
  for (const file of walk(base, (name) => /\.(cpp|hpp|h|S)$/.test(name) && !isTest(name))) {
    const from = topFolder(base, file);
    if (from === null) continue;
    for (const match of readFileSync(file, 'utf8').matchAll(pattern)) {
      // Includes are written from src/; a bare name is the file's own folder.
      const target = match[1].includes('/') ? join(base, match[1]) : join(dirname(file), match[1]);
      if (!target.startsWith(base + sep)) continue;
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

// Tarjan's strongly connected components: every component of more than one
// folder is a circle.
function circles(edges) {
  const nodes = new Set([...edges.keys(), ...[...edges.values()].flatMap((t) => [...t.keys()])]);
  const index = new Map(),
    low = new Map(),
    stack = [],
    onStack = new Set(),
    found = [];
  let next = 0;
  const visit = (v) => {
    index.set(v, next);
    low.set(v, next);
    next++;
    stack.push(v);
    onStack.add(v);
    for (const w of edges.get(v)?.keys() ?? []) {
      if (!index.has(w)) {
        visit(w);
        low.set(v, Math.min(low.get(v), low.get(w)));
      } else if (onStack.has(w)) low.set(v, Math.min(low.get(v), index.get(w)));
    }
    if (low.get(v) === index.get(v)) {
      const component = [];
      let w;
      do {
        w = stack.pop();
        onStack.delete(w);
        component.push(w);
      } while (w !== v);
      if (component.length > 1) found.push(component.sort());
    }
  };
  for (const v of [...nodes].sort()) if (!index.has(v)) visit(v);
  return found;
}

let failed = false;
for (const [side, edges] of [
  ['ui', interfaceEdges()],
  ...featureFolders.map((folder) => [folder, interfaceEdges(join(root, folder), '(top)')]),
  ['src', nativeEdges()],
]) {
  console.log(`${side}/`);
  for (const from of [...edges.keys()].sort()) {
    console.log(`  ${from} -> ${[...edges.get(from).keys()].sort().join(', ')}`);
  }
  for (const component of circles(edges)) {
    failed = true;
    console.log(`  circle: ${component.join(' <-> ')}`);
    for (const from of component) {
      for (const [to, why] of edges.get(from) ?? []) {
        if (component.includes(to))
          console.log(`    ${why[0]}${why.length > 1 ? ` (and ${why.length - 1} more)` : ''}`);
      }
    }
  }
}
process.exit(failed ? 1 : 0);
