// Differential test: renders the cases of cases.js, plus generated templates, with
// handlebars.js and with our engine (through handlebars-probe), and compares the
// outputs byte for byte wherever handlebars.js accepts the text.
//
//   node compare.js PATH/TO/handlebars-probe [generated-case-count]
//
// Exits 77 (skipped) when the project's node_modules/handlebars is missing.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');

const root = path.resolve(__dirname, '../../../..');
let Handlebars;
try {
  Handlebars = require(require.resolve('handlebars', { paths: [root] }));
} catch (e) {
  console.log('skipped: node_modules/handlebars is missing; run "npm ci" in the project root');
  process.exit(77);
}

const { cases, data } = require('./cases.js');
const probe = process.argv[2];
const generatedCount = Number(process.argv[3] || 1000);

const { registerHelpers } = require('./helpers.js');

function renderReference(c) {
  const env = Handlebars.create();
  registerHelpers(env);
  try {
    for (const [name, t] of Object.entries(c.templates)) env.registerPartial(name, t);
    return { output: env.compile(c.templates.main)(c.data) };
  } catch (e) {
    return { error: String(e.message).split('\n')[0] };
  }
}

// --- generated templates: blocks, else, partials, comments and `~` on random lines ----
function generator(seed) {
  let s = seed >>> 0;
  const rand = () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 4294967296;
  };
  const pick = (xs) => xs[Math.floor(rand() * xs.length)];
  const texts = ['', ' ', '  ', '\n', '\r\n', 'x', ' y ', '\n  ', '\t', 'a\n', '\n\n', ' z\n  '];
  const values = ['{{s}}', '{{{s}}}', '{{this}}', '{{@index}}', '{{@last}}', '{{@first}}', '{{@key}}', '{{n}}', '{{../n}}',
    '{{.}}', '{{obj.n}}', '{{@root.n}}', '{{concat @index s ../n}}', '{{generator}}'];
  const conds = ['t', 'f', 'items', 'arr', 'zero', 's'];
  const tag = (inner) => `{{${rand() < 0.15 ? '~' : ''}${inner}${rand() < 0.15 ? '~' : ''}}}`;
  function seq(depth, allowPartial) {
    let out = '';
    const n = 1 + Math.floor(rand() * 5);
    for (let i = 0; i < n; i++) {
      out += pick(texts);
      const r = rand();
      if (r < 0.3) out += pick(values);
      else if (r < 0.4) out += tag(pick(['! c ', '!-- c --']));
      else if (r < 0.55 && allowPartial) out += tag(pick(['> p', '> p obj', '> q', '> p items', '> p @index']));
      else if (r < 0.9 && depth < 3) {
        const kind = pick(['if', 'unless', 'each', 'with']);
        const arg = kind === 'each' ? pick(['items', 'objs', 'arr', 'obj', '.']) : kind === 'with' ? pick(['obj', 'none', 'zero']) : pick(conds);
        out += tag(`#${kind} ${arg}`) + seq(depth + 1, allowPartial);
        if (rand() < 0.4) out += tag('else') + seq(depth + 1, allowPartial);
        out += tag(`/${kind}`);
      }
      out += pick(texts);
    }
    return out;
  }
  return { seq };
}

const genData = { s: '<&>', n: 'N', t: true, f: false, zero: 0, items: ['a', 'b'], arr: [], objs: [{ n: 1 }, { n: 2 }], obj: { n: 'o' }, none: null };
const generated = [];
for (let i = 0; i < generatedCount; i++) {
  const g = generator(i + 1);
  generated.push({
    name: `generated ${i + 1}`,
    templates: { main: g.seq(0, true), p: g.seq(1, false), q: 'q1\n{{#if t}}\n  q2\n{{/if}}\n' },
    data: genData,
    unsupported: false,
  });
}

const all = cases.concat(generated);
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'handlebars-diff-'));
const casesFile = path.join(tmp, 'cases.json');
fs.writeFileSync(casesFile, JSON.stringify(all));
let ours;
try {
  ours = JSON.parse(execFileSync(probe, ['render', casesFile], { maxBuffer: 1 << 28 }).toString());
} finally {
  fs.rmSync(tmp, { recursive: true, force: true });
}

let compared = 0, rejectedByReference = 0, bothFail = 0;
const failures = [];
all.forEach((c, i) => {
  const ref = renderReference(c);
  const got = ours[i];
  if (c.unsupported) {
    if (got.error === undefined) failures.push(`${c.name}: expected our engine to reject the text, got ${JSON.stringify(got.output)}`);
    return;
  }
  if (ref.error !== undefined) {
    if (got.error !== undefined) bothFail++;
    else rejectedByReference++;
    return;
  }
  if (got.error !== undefined) {
    failures.push(`${c.name}: handlebars.js gives ${JSON.stringify(ref.output)}, ours fails: ${got.error}\n  template ${JSON.stringify(c.templates)}`);
    return;
  }
  compared++;
  if (got.output !== ref.output) {
    failures.push(`${c.name}:\n  template ${JSON.stringify(c.templates)}\n  expected ${JSON.stringify(ref.output)}\n  got      ${JSON.stringify(got.output)}`);
  }
});

console.log(`${all.length} cases: ${compared} compared, ${bothFail} rejected by both, ${rejectedByReference} rejected by handlebars.js only, ${failures.length} failures`);
for (const f of failures) console.log(`FAIL ${f}`);
process.exit(failures.length ? 1 : 0);
