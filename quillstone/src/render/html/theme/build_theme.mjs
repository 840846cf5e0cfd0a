// Builds the classic theme's 173 files and the C++ table that embeds them:
//
//   node build_theme.mjs <node_modules> <python3> <rsvg-convert> <output folder>
//   -> <output>/files/<path> for every theme path, <output>/templates/<name> (CR LF line
//      ends), <output>/legacy_assets_table.cpp (paths in byte order, .incbin of each
//      file, SHA-256 and modification time), <output>/THIRD-PARTY-LICENSES.txt
//
// The libraries come from the npm packages installed from the lock file (jQuery, jQuery
// Migrate, jQuery UI and its "smoothness" theme, Fancytree under the tree widget's paths,
// highlight.js, the CSS reset); our own scripts and styles come from this folder; the
// images are icons of lucide-static drawn by rsvg-convert and turned into GIF where the
// path asks for one (images.py, Pillow). Every file is written under a temporary name
// and renamed, so the embedding step never sees half a file.
import crypto from 'node:crypto';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const [nodeModules, python, rsvg, outDir] = process.argv.slice(2);
if (!nodeModules || !python || !rsvg || !outDir) {
  console.error('usage: node build_theme.mjs <node_modules> <python3> <rsvg-convert> <output folder>');
  process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));
const filesDir = path.join(outDir, 'files');
const EXPECTED_COUNT = 173;

// Member icons: visibility prefix -> colour, kind -> lucide icon.
const VISIBILITY = { pub: '#1f6fbf', prot: '#b07d12', priv: '#a8323a' };
const MEMBER_ICON = {
  class: 'box', delegate: 'workflow', enum: 'list', enumeration: 'list-ordered', enummember: 'hash',
  event: 'zap', extension: 'puzzle', field: 'variable', interface: 'plug', method: 'square-function',
  operator: 'plus', property: 'settings-2', structure: 'braces',
};
// Other page icons: file name -> [icon, colour]; fills: file name -> [colour, width, height].
const ICONS = {
  'Caution.gif': ['triangle-alert', '#d08000'], 'alert_caution.gif': ['triangle-alert', '#d08000'],
  'alert_note.gif': ['info', '#1f6fbf'], 'alert_security.gif': ['shield', '#a8323a'],
  'book-closed.png': ['book', '#6b5a2a'], 'book.png': ['book-open', '#6b5a2a'], 'box.gif': ['box', '#555555'],
  'circle.gif': ['circle', '#555555'], 'collall.gif': ['chevrons-down-up', '#444444'],
  'collapse.gif': ['square-minus', '#444444'], 'collapse_all.gif': ['chevrons-down-up', '#444444'],
  'collapsing.png': ['square-minus', '#444444'], 'copycode.gif': ['copy', '#555555'],
  'copycodeHighlight.gif': ['copy', '#d08000'], 'dropdown.gif': ['chevron-down', '#555555'],
  'dropdownHover.gif': ['chevron-down', '#d08000'], 'drpdown.gif': ['chevron-down', '#555555'],
  'drpdown_orange.gif': ['chevron-down', '#d08000'], 'drpdown_orange_up.gif': ['chevron-up', '#d08000'],
  'drpup.gif': ['chevron-up', '#555555'], 'exp.gif': ['chevrons-up-down', '#444444'],
  'expall.gif': ['chevrons-up-down', '#444444'], 'expand.gif': ['square-plus', '#444444'],
  'expand_all.gif': ['chevrons-up-down', '#444444'], 'expanding.png': ['square-plus', '#444444'],
  'filter1a.gif': ['filter', '#1f6fbf'], 'filter1c.gif': ['filter', '#888888'],
  'greencheck.gif': ['check', '#2e8b37'], 'greychck.gif': ['check', '#999999'],
  'hmtoggle_plus0.gif': ['plus', '#444444'], 'hmtoggle_plus1.gif': ['minus', '#444444'],
  'iconErrorTop.png': ['circle-x', '#c0262d'], 'load.gif': ['loader', '#555555'],
  'load_hover.gif': ['loader', '#d08000'], 'namespace.png': ['braces', '#555555'],
  'note.gif': ['info', '#1f6fbf'], 'note.png': ['info', '#1f6fbf'],
  'requirements1a.gif': ['list-checks', '#1f6fbf'], 'requirements1c.gif': ['list-checks', '#888888'],
  'save.gif': ['save', '#555555'], 'save_hover.gif': ['save', '#d08000'], 'security.gif': ['shield', '#a8323a'],
  'seealso1a.gif': ['link', '#1f6fbf'], 'seealso1c.gif': ['link', '#888888'], 'static.gif': ['pin', '#555555'],
  'topic.png': ['file-text', '#555555'], 'uiTabsArrow.png': ['chevron-right', '#555555'],
  'ImageSprite.png': ['image', '#555555'], 'LastChild.gif': ['corner-down-right', '#888888'],
};
const FILLS = {
  'footer-bg.png': ['#e8e8e8', 1, 40], 'footer.gif': ['#e8e8e8', 1, 40], 'gradient.gif': ['#f0f0f0', 1, 40],
  'header-bg.png': ['#dfe6ee', 1, 40], 'ui-bg_glass_65_ffffff_1x400.png': ['#ffffff', 1, 400],
  'vgrabber.gif': ['#8a8a8a', 1, 24],
};
// Icons of the tree's nodes (css/dynatree/<n>.png), one per number.
const TREE_ICONS = [
  'book', 'book-open', 'package', 'box', 'braces', 'file-text', 'list', 'list-ordered', 'hash', 'zap', 'puzzle',
  'variable', 'plug', 'square-function', 'plus', 'settings-2', 'workflow', 'folder', 'folder-open', 'layers',
  'code', 'type', 'sigma', 'parentheses', 'square-code', 'list-tree', 'circle', 'circle-dot', 'pin', 'link',
  'shield', 'info', 'triangle-alert', 'check', 'copy', 'filter', 'save', 'image', 'wrench', 'calendar',
  'list-checks', 'corner-down-right',
];

// path -> how to make it.
const sources = new Map();
const npm = (p, file, transform) => sources.set(p, { kind: 'npm', file, transform });
const own = (p, file, transform) => sources.set(p, { kind: 'own', file: file || p, transform });
const icon = (p, name, colour, size = 16) => sources.set(p, { kind: 'icon', name, colour, size });
const fill = (p, colour, width, height) => sources.set(p, { kind: 'fill', colour, width, height });

npm('js/jquery.min.js', 'jquery/dist/jquery.min.js');
npm('js/jquery-migrate.min.js', 'jquery-migrate/dist/jquery-migrate.min.js');
npm('js/jquery-ui.min.js', 'jquery-ui/dist/jquery-ui.min.js');
npm('css/smoothness/jquery-ui.css', 'jquery-ui/dist/themes/smoothness/jquery-ui.css');
const uiImages = 'jquery-ui/dist/themes/smoothness/images';
for (const f of fs.readdirSync(path.join(nodeModules, uiImages))) npm(`css/smoothness/images/${f}`, `${uiImages}/${f}`);
// Images the old "smoothness" theme had and the current one no longer ships.
fill('css/smoothness/images/animated-overlay.gif', '#aaaaaa', 40, 40);
fill('css/smoothness/images/ui-bg_flat_0_aaaaaa_40x100.png', '#aaaaaa', 40, 100);
fill('css/smoothness/images/ui-bg_flat_75_ffffff_40x100.png', '#ffffff', 40, 100);
npm('js/jquery.dynatree.min.js', 'jquery.fancytree/dist/jquery.fancytree.min.js');
const skin = 'jquery.fancytree/dist/skin-win7';
// The tree's stylesheet refers to its images beside it; right-to-left trees use the same ones.
npm('css/dynatree/ui.dynatree.css', `${skin}/ui.fancytree.css`,
  (t) => t.replaceAll('../skin-win7/', '').replaceAll('icons-rtl.gif', 'icons.gif').replaceAll('vline-rtl.gif', 'vline.gif'));
for (const f of ['icons.gif', 'loading.gif', 'vline.gif']) npm(`css/dynatree/${f}`, `${skin}/${f}`);
TREE_ICONS.forEach((name, n) => icon(`css/dynatree/${n}.png`, name, '#4a5a6a'));
npm('js/highlight.min.js', '@highlightjs/cdn-assets/highlight.min.js');
npm('css/highlighter.css', '@highlightjs/cdn-assets/styles/vs.min.css');
npm('css/reset.css', 'reset-css/reset.css');
for (const f of ['js/qs.toc.js', 'js/qs.js', 'js/qs.designer.js', 'js/splitter.js', 'js/jquery.cookie.js',
  'js/jquery.textchange.min.js', 'css/csshover3.htc', 'css/toc.css', 'css/compact.css', 'css/editor.css',
  'css/ielte8.css'])
  own(f);
// The page style is stored as UTF-16 (little endian) with a byte-order mark.
own('css/presentation.css', undefined, (t) => Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(t, 'utf16le')]));
for (const [visibility, colour] of Object.entries(VISIBILITY))
  for (const [kind, name] of Object.entries(MEMBER_ICON)) {
    if (kind === 'operator' && visibility === 'priv') continue; // no private operators
    const ext = kind === 'enummember' ? 'png' : 'gif';
    icon(`images/${visibility}${kind}.${ext}`, name, colour);
  }
for (const [file, [name, colour]] of Object.entries(ICONS)) icon(`images/${file}`, name, colour);
for (const [file, [colour, w, h]] of Object.entries(FILLS)) fill(`images/${file}`, colour, w, h);

const byteOrder = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b));
const paths = [...sources.keys()].sort(byteOrder);
if (paths.length !== EXPECTED_COUNT) {
  console.error(`the classic theme has ${paths.length} files, not ${EXPECTED_COUNT}`);
  process.exit(1);
}

function writeAtomic(file, bytes) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const tmp = `${file}.tmp-${process.pid}`;
  fs.writeFileSync(tmp, bytes);
  fs.renameSync(tmp, file);
}

// Text files and npm files first; the images go to images.py in one batch.
const imageJobs = [];
for (const p of paths) {
  const s = sources.get(p);
  const target = path.join(filesDir, p);
  if (s.kind === 'npm' || s.kind === 'own') {
    const from = s.kind === 'npm' ? path.join(nodeModules, s.file) : path.join(here, s.file);
    let bytes = fs.readFileSync(from);
    if (s.transform) {
      const out = s.transform(bytes.toString('utf8'));
      bytes = Buffer.isBuffer(out) ? out : Buffer.from(out, 'utf8');
    }
    writeAtomic(target, bytes);
  } else if (s.kind === 'icon') {
    const svg = path.join(nodeModules, 'lucide-static/icons', `${s.name}.svg`);
    if (!fs.existsSync(svg)) throw new Error(`${p}: no icon "${s.name}" in lucide-static`);
    imageJobs.push({ target, svg, colour: s.colour, size: s.size });
  } else {
    imageJobs.push({ target, colour: s.colour, width: s.width, height: s.height });
  }
}
const jobsFile = path.join(outDir, 'image-jobs.json');
writeAtomic(jobsFile, JSON.stringify({ rsvg, jobs: imageJobs }));
execFileSync(python, [path.join(here, 'images.py'), jobsFile], { stdio: 'inherit' });

// The frame pages and the header script, with CR LF line ends.
for (const name of ['index.html', 'header_script.hbs', 'toc.html']) {
  let text = fs.readFileSync(path.join(here, 'templates', name), 'utf8').replace(/\r?\n/g, '\r\n');
  if (name.endsWith('.html')) text = '\ufeff' + text; // the frame pages start with a byte-order mark
  writeAtomic(path.join(outDir, 'templates', name), Buffer.from(text, 'utf8'));
}

// The licence notices of the bundled packages.
const PACKAGES = ['jquery', 'jquery-migrate', 'jquery-ui', 'jquery.fancytree', '@highlightjs/cdn-assets',
  'reset-css', 'lucide-static'];
const notices = PACKAGES.map((name) => {
  const dir = path.join(nodeModules, name);
  const manifest = JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8'));
  const file = fs.readdirSync(dir).find((f) => /^(licen[cs]e|copying)(\.(md|txt))?$/i.test(f)) ||
    (fs.existsSync(path.join(dir, 'dist/LICENSE.txt')) ? 'dist/LICENSE.txt' : null);
  const text = file ? fs.readFileSync(path.join(dir, file), 'utf8').trim() : `Licence: ${manifest.license}`;
  return `${name} ${manifest.version}\n\n${text}`;
});
writeAtomic(path.join(outDir, 'THIRD-PARTY-LICENSES.txt'),
  Buffer.from(notices.join(`\n\n${'-'.repeat(78)}\n\n`).replace(/\r?\n/g, '\r\n'), 'utf8'));

// The C++ table.
const cString = (s) => JSON.stringify(s);
const lines = [
  '// Generated by build_theme.mjs; do not edit. The classic theme\'s files in byte order of',
  '// their paths, each included into the read-only data by the assembler.',
  '#include "legacy_assets_table.h"',
  '',
  '#include "support/embed.h"',
  '',
];
const embed = (sym, file) => lines.push(`QS_EMBED(${sym}, ${cString(path.resolve(file))})`);
paths.forEach((p, i) => embed(`qs_legacy_asset_${i}`, path.join(filesDir, p)));
embed('qs_legacy_index_html', path.join(outDir, 'templates/index.html'));
embed('qs_legacy_header_script', path.join(outDir, 'templates/header_script.hbs'));
embed('qs_legacy_toc_html', path.join(outDir, 'templates/toc.html'));
embed('qs_legacy_licences', path.join(outDir, 'THIRD-PARTY-LICENSES.txt'));
lines.push('', 'namespace quillstone::render::html::embedded {', '');
lines.push(`const std::array<std::string_view, ${paths.length}> kPaths = {`);
for (const p of paths) lines.push(`    ${cString(p)},`);
lines.push('};', '', `const std::array<Entry, ${paths.length}> kEntries = {{`);
paths.forEach((p, i) => {
  const file = path.join(filesDir, p);
  const digest = crypto.createHash('sha256').update(fs.readFileSync(file)).digest();
  const mtime = Math.floor(fs.statSync(file).mtimeMs / 1000);
  const bytes = [...digest].map((b) => `0x${b.toString(16).padStart(2, '0')}`).join(', ');
  lines.push(`    {qs_legacy_asset_${i}, qs_legacy_asset_${i}_end, {${bytes}}, ${mtime}},`);
});
lines.push('}};', '');
const view = (name, sym) => `std::string_view ${name}() { return QS_EMBEDDED(${sym}); }`;
lines.push(view('index_template', 'qs_legacy_index_html'), view('header_script_template', 'qs_legacy_header_script'),
  view('toc_page', 'qs_legacy_toc_html'), view('licences', 'qs_legacy_licences'));
lines.push('', '} // namespace quillstone::render::html::embedded', '');
writeAtomic(path.join(outDir, 'legacy_assets_table.cpp'), Buffer.from(lines.join('\n'), 'utf8'));
