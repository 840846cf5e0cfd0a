// Reads a table of {cref, html} (links of the editor's hyperlink generator) and checks
// each link as a browser runs it: the href attribute unescaped, the javascript: URL
// percent-decoded, the script parsed. Each must be exactly one call of
// external.Navigate with one string argument equal to the cref.
//
//   node href_check.js links.json
'use strict';
const fs = require('fs');
const path = require('path');
const esprima = require(path.join(__dirname, '../../../../../node_modules/esprima'));

function unescapeAttribute(text) {
  return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|amp|lt|gt|quot|apos);/g, (_, e) => {
    if (e[0] === '#') return String.fromCodePoint(e[1] === 'x' ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10));
    return { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" }[e];
  });
}

const table = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
let failed = 0;
for (const { cref, html } of table) {
  try {
    const m = /^<a href="([^"]*)" title="[^"]*">[^<]*<\/a>$/.exec(html);
    if (!m) throw new Error(`not one a element with href and title: ${html}`);
    const href = unescapeAttribute(m[1]);
    if (!href.startsWith('javascript:')) throw new Error(`not a javascript: link: ${href}`);
    const script = decodeURIComponent(href.slice('javascript:'.length));
    const ast = esprima.parseScript(script);
    if (ast.body.length !== 1 || ast.body[0].type !== 'ExpressionStatement') throw new Error(`not one statement: ${script}`);
    const call = ast.body[0].expression;
    if (call.type !== 'CallExpression' || call.callee.type !== 'MemberExpression' ||
        call.callee.object.name !== 'external' || call.callee.property.name !== 'Navigate' ||
        call.arguments.length !== 1 || call.arguments[0].type !== 'Literal') {
      throw new Error(`not one Navigate call with a literal: ${script}`);
    }
    const calls = [];
    new Function('external', script)({ Navigate: (link) => calls.push(link) });
    if (calls.length !== 1 || calls[0] !== cref) throw new Error(`calls ${JSON.stringify(calls)} for ${JSON.stringify(cref)}`);
  } catch (e) {
    failed++;
    console.error(`${JSON.stringify(cref)}: ${e.message}`);
  }
}
console.log(`${table.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
