// The helpers of tools/handlebars-probe/test_helpers.cpp for handlebars.js, so both
// engines render the same cases and benchmark inputs.
'use strict';

const path = require('path');

function text(v) {
  return v === undefined || v === null ? '' : String(v);
}

function rootValue(options, key) {
  const root = options.data.root;
  if (root === null || typeof root !== 'object' || !(key in root)) throw new Error(`variable '${key}' not found`);
  return root[key];
}

function registerHelpers(env) {
  env.registerHelper('generator', () => 'Quillstone');
  env.registerHelper('concat', (...args) => args.slice(0, -1).map(text).join(''));
  env.registerHelper('root_title', (options) => text(rootValue(options, 'title')));
  env.registerHelper('relative_path', (...args) => {
    const options = args.pop();
    if (args.length < 1) throw new Error("parameter 'path' not found");
    const base = path.posix.dirname(text(rootValue(options, 'rel_path')));
    return path.posix.relative(base === '.' ? '' : base, text(args[0]));
  });
}

module.exports = { registerHelpers };
