// Renders the benchmark inputs that `handlebars-probe bench-inputs DIR` wrote with
// handlebars.js, checks that its output equals ours (DIR/NAME.out), and prints the time
// per render beside ours from the Google Benchmark JSON report.
//
//   node bench/template_handlebars_node.js DIR OURS.json
'use strict';

const fs = require('fs');
const path = require('path');

const root = path.resolve(__dirname, '..');
const Handlebars = require(require.resolve('handlebars', { paths: [root] }));
const { registerHelpers } = require(path.join(root, 'lib/template-handlebars/tests/differential/helpers.js'));

const [dir, oursFile] = process.argv.slice(2);
const ours = JSON.parse(fs.readFileSync(oursFile, 'utf8'));
const minSeconds = 1.0;

// handlebars.js does not read "}}}" after a closing tag as "}}" and a literal "}"; an
// empty comment in between gives the same text.
const adapt = (text) => text.replace(/\{\{\/if\}\}\}/g, '{{/if}}{{!}}}');

console.log('input     ours (us)   node (us)   node / ours');
for (const name of ['page', 'toc_js', 'hhc']) {
  const input = JSON.parse(fs.readFileSync(path.join(dir, `${name}.json`), 'utf8'));
  const env = Handlebars.create();
  registerHelpers(env);
  for (const [partial, text] of Object.entries(input.templates)) env.registerPartial(partial, adapt(text));
  const render = env.compile(adapt(input.templates[input.main]));
  const expected = fs.readFileSync(path.join(dir, `${name}.out`), 'utf8');
  const first = render(input.data);
  if (first !== expected) {
    console.error(`${name}: handlebars.js output differs from ours`);
    process.exit(1);
  }
  // Warm up, then time whole renders for at least minSeconds.
  for (let i = 0; i < 20; i++) render(input.data);
  let runs = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0;
  while (elapsed < minSeconds * 1e9) {
    render(input.data);
    runs++;
    elapsed = Number(process.hrtime.bigint() - start);
  }
  const nodeMicros = elapsed / runs / 1000;
  const bench = ours.benchmarks.find((b) => b.name === `BM_Render/${name}`);
  const oursMicros = bench.real_time; // reported in microseconds
  console.log(`${name.padEnd(8)} ${oursMicros.toFixed(1).padStart(10)} ${nodeMicros.toFixed(1).padStart(11)} ${(nodeMicros / oursMicros).toFixed(2).padStart(12)}x`);
}
