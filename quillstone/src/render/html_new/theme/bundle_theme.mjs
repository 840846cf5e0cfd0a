// Bundles the learn theme's two files and writes the licence notices of exactly the npm
// packages that went into them, at the versions installed from the lock file:
//
//   node bundle_theme.mjs <node_modules> <output folder>
//   -> <output>/learn.css, <output>/index-learn.js, <output>/THIRD-PARTY-LICENSES.txt
//
// The notices list the packages in a fixed order (Prism, Atlas Design, Lucide,
// fuzzysort; any other bundled package after them by name), each as a name line and the
// licence text, separated by a line of 78 "-" between blank lines, CRLF line ends and no
// line break at the end. A bundled package without a licence file gets the standard text
// of the licence its package.json names, with its author as the copyright holder.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const [nodeModules, outDir] = process.argv.slice(2);
if (!nodeModules || !outDir) {
  console.error('usage: node bundle_theme.mjs <node_modules> <output folder>');
  process.exit(2);
}
const require = createRequire(path.join(path.resolve(nodeModules), 'noop.js'));
const esbuild = require('esbuild');
const here = path.dirname(fileURLToPath(import.meta.url));

const DISPLAY_ORDER = [
  ['prismjs', 'Prism'],
  ['@microsoft/atlas-css', 'Atlas Design'],
  ['lucide-static', 'Lucide'],
  ['fuzzysort', 'fuzzysort'],
];
const SEPARATOR = '-'.repeat(78);

const MIT = (holder) => `MIT License

Copyright (c) ${holder}

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.`;

// The package an input path of the bundle belongs to, or null for our own files.
function packageOf(input) {
  const parts = input.split(/[\\/]/);
  const at = parts.lastIndexOf('node_modules');
  if (at < 0) return null;
  const first = parts[at + 1];
  return first.startsWith('@') ? `${first}/${parts[at + 2]}` : first;
}

function licenceText(name) {
  const dir = path.join(nodeModules, name);
  const manifest = JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8'));
  const file = fs.readdirSync(dir).find((f) => /^(licen[cs]e|copying)(\.(md|txt))?$/i.test(f));
  let text;
  if (file) {
    text = fs.readFileSync(path.join(dir, file), 'utf8');
  } else if (manifest.license === 'MIT') {
    const author = typeof manifest.author === 'string' ? manifest.author : manifest.author && manifest.author.name;
    text = MIT(author || name);
  } else {
    throw new Error(`${name}: no licence file and no known licence text for "${manifest.license}"`);
  }
  return { version: manifest.version, text: text.replace(/\r\n/g, '\n').trim() };
}

const common = {
  bundle: true,
  minify: true,
  metafile: true,
  write: false,
  logLevel: 'warning',
  legalComments: 'none',
  absWorkingDir: here,
  nodePaths: [path.resolve(nodeModules)],
};
const js = await esbuild.build({
  ...common,
  entryPoints: [path.join(here, 'index-learn.js')],
  outfile: path.join(outDir, 'index-learn.js'),
  format: 'iife',
  target: ['es2020'],
  loader: { '.svg': 'text' },
});
const css = await esbuild.build({
  ...common,
  entryPoints: [path.join(here, 'learn.css')],
  outfile: path.join(outDir, 'learn.css'),
  loader: { '.woff': 'dataurl', '.woff2': 'dataurl', '.svg': 'dataurl' },
});

const bundled = new Set();
for (const result of [js, css])
  for (const input of Object.keys(result.metafile.inputs)) {
    const name = packageOf(input);
    if (name) bundled.add(name);
  }
const known = new Map(DISPLAY_ORDER);
const names = [
  ...DISPLAY_ORDER.map(([name]) => name).filter((name) => bundled.has(name)),
  ...[...bundled].filter((name) => !known.has(name)).sort(),
];
const blocks = names.map((name) => {
  const { version, text } = licenceText(name);
  return `${known.get(name) || name} (${name} ${version})\n\n${text}`;
});
const notices = blocks.join(`\n\n${SEPARATOR}\n\n`).replace(/\n/g, '\r\n');

// Each file is written under a temporary name and renamed, so a reader (the embedding
// step) never sees half a file.
fs.mkdirSync(outDir, { recursive: true });
const outputs = [...js.outputFiles, ...css.outputFiles].map((f) => [f.path, f.contents]);
outputs.push([path.join(outDir, 'THIRD-PARTY-LICENSES.txt'), Buffer.from(notices, 'utf8')]);
for (const [file, bytes] of outputs) {
  const tmp = `${file}.tmp-${process.pid}`;
  fs.writeFileSync(tmp, bytes);
  fs.renameSync(tmp, file);
}
