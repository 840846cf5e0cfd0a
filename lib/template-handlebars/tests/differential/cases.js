// Template cases rendered by both engines. Each case: name, templates (main plus any
// partials), data. `unsupported: true` marks text handlebars.js accepts but this
// engine rejects on purpose; such a case must fail in ours.
'use strict';

const data = {
  title: 'A & B <c> "d" \'e\' `f` =g',
  rel_path: 'api/units/Foo.html',
  t: true, f: false, zero: 0, one: 1, float: 1.5, big: 1e21, small: 1e-7, neg: -2.25,
  empty: '', none: null, arr: [], obj: {},
  items: ['x', 'y', 'z'],
  nums: [1, [2, null], 3.5],
  people: [{ name: 'Ann', age: 31, tags: ['a', 'b'] }, { name: 'Bob', age: 0 }],
  map: { first: 'one', second: 'two', third: 'three' },
  nested: { inner: { deep: 'D', list: [{ v: 1 }, { v: 2 }] } },
  html: '<b>bold</b>',
};

const cases = [];
const add = (name, main, extra = {}) => cases.push({ name, templates: { main, ...(extra.partials || {}) }, data: extra.data || data, unsupported: !!extra.unsupported });

// Values and escaping
add('escape all seven', '{{title}}');
add('raw triple', '{{{title}}}');
add('raw ampersand', '{{&title}}');
add('html value', '{{html}}|{{{html}}}');
add('numbers', '{{zero}} {{one}} {{float}} {{big}} {{small}} {{neg}}');
add('booleans', '{{t}} {{f}}');
add('null and missing', '[{{none}}][{{missing}}][{{missing.deeper}}]');
add('array text', '{{nums}}|{{items}}|{{arr}}');
add('object text', '{{obj}}|{{people.[0]}}');
add('this at root', '{{this}}', { data: 'root text & more' });
add('dot', '{{.}}', { data: 'dot' });
add('path dots and slashes', '{{nested.inner.deep}} {{nested/inner/deep}} {{this.nested.inner.deep}} {{./nested.inner.deep}}');
add('array index segment', '{{items.[1]}} {{people.[1].name}} {{items.1.x}}');
add('array length', '{{items.length}} {{arr.length}}');
add('literal segment', '{{[title]}}');
add('string literal as name', '{{"title"}}');
add('whitespace inside tags', '{{  title  }}|{{# if t }}y{{/ if }}');
add('missing value in middle', 'a{{nope}}b');
add('unicode text', 'héllo {{items.[0]}} 😀 → ok');
add('equals and backtick', '{{map.first}}=`{{map.second}}`');

// if / unless / else
add('if true', '{{#if t}}yes{{/if}}');
add('if false else', '{{#if f}}yes{{else}}no{{/if}}');
add('if zero', '{{#if zero}}yes{{else}}no{{/if}}');
add('if empty string', '{{#if empty}}yes{{else}}no{{/if}}');
add('if empty array', '{{#if arr}}yes{{else}}no{{/if}}');
add('if empty object', '{{#if obj}}yes{{else}}no{{/if}}');
add('if non-empty array', '{{#if items}}yes{{else}}no{{/if}}');
add('if missing', '{{#if nothing}}yes{{else}}no{{/if}}');
add('if null', '{{#if none}}yes{{else}}no{{/if}}');
add('if literal', '{{#if "x"}}a{{/if}}{{#if 0}}b{{/if}}{{#if true}}c{{/if}}');
add('unless', '{{#unless f}}a{{/unless}}{{#unless t}}b{{else}}c{{/unless}}');
add('caret else', '{{#if f}}a{{^}}b{{/if}}');
add('nested if', '{{#if t}}{{#if f}}x{{else}}{{#if one}}y{{/if}}{{/if}}{{/if}}');
add('if keeps context', '{{#if people}}{{people.[0].name}}{{/if}}');
add('parent inside if', '{{#each people}}{{#if name}}{{../title}}{{/if}}{{/each}}');

// each
add('each array', '{{#each items}}{{@index}}:{{this}};{{/each}}');
add('each first last', '{{#each items}}{{#if @first}}[{{/if}}{{this}}{{#if @last}}]{{else}},{{/if}}{{/each}}');
add('each unless last', '{{#each items}}{{this}}{{#unless @last}}, {{/unless}}{{/each}}');
add('each object', '{{#each map}}{{@key}}={{this}}@{{@index}}{{#if @last}}.{{/if}} {{/each}}');
add('each array key', '{{#each items}}{{@key}}{{/each}}');
add('each empty else', '{{#each arr}}x{{else}}none{{/each}}');
add('each missing else', '{{#each nothing}}x{{else}}none{{/each}}');
add('each string is not iterated', '{{#each title}}x{{else}}none{{/each}}');
add('each objects', '{{#each people}}{{name}}({{age}}){{/each}}');
add('each nested parent', '{{#each people}}{{#each tags}}{{../name}}-{{this}}-{{../../title}} {{/each}}{{/each}}');
add('each nested index', '{{#each people}}{{#each tags}}{{@index}}{{/each}}|{{@index}}{{/each}}');
add('each this path', '{{#each people}}{{this.name}}{{/each}}');
add('each root', '{{#each items}}{{@root.map.first}}{{/each}}');
add('each over this', '{{#each this}}{{@key}}{{/each}}', { data: { a: 1, b: 2 } });
add('each data after block', '{{#each items}}{{#if t}}{{/if}}{{@index}}{{/each}}');
add('each null elements', '{{#each nums}}[{{this}}]{{/each}}');

// with and sections
add('with', '{{#with nested.inner}}{{deep}}{{../title}}{{/with}}');
add('with else', '{{#with nothing}}x{{else}}none{{/with}}');
add('with zero', '{{#with zero}}[{{this}}]{{/with}}');
add('section true', '{{#t}}yes{{/t}}');
add('section false', '{{#f}}yes{{else}}no{{/f}}');
add('section array', '{{#items}}{{this}}{{@index}}{{/items}}');
add('section object', '{{#nested}}{{inner.deep}}{{/nested}}');
add('section empty string', '{{#empty}}[{{this}}]{{/empty}}');
add('section path', '{{#nested.inner}}{{deep}}{{/nested.inner}}');

// Partials
add('partial', '<{{> p}}>', { partials: { p: '{{title}}' } });
add('partial with context', '{{> p nested.inner}}', { partials: { p: '{{deep}}' } });
add('partial with literal context', '{{> p "text"}}', { partials: { p: '{{this}}' } });
add('partial missing context', '[{{> p nothing}}]', { partials: { p: 'in{{this}}' } });
add('partial in each', '{{#each people}}{{> person}}{{/each}}', { partials: { person: '{{name}}#{{@index}} ' } });
add('partial sees root', '{{#each items}}{{> p}}{{/each}}', { partials: { p: '{{@root.map.first}}' } });
add('partial parent is cut', '{{#each people}}{{> p}}{{/each}}', { partials: { p: '[{{../title}}]' } });
add('partial recursion', '{{#each tree}}{{> node}}{{/each}}', {
  partials: { node: '({{n}}{{#each c}}{{> node}}{{/each}})' },
  data: { tree: [{ n: 1, c: [{ n: 2, c: [{ n: 3 }] }, { n: 4 }] }] },
});
add('partial name with slash', '{{> parts/p}}', { partials: { 'parts/p': 'ok' } });
add('partial string name', '{{> "p"}}', { partials: { p: 'ok' } });
add('partial of main recursion', '{{n}}{{#if c}}[{{> main c}}]{{/if}}', { data: { n: 1, c: { n: 2, c: { n: 3 } } } });
add('missing partial', '{{> nope}}');

// Standalone lines and indentation
add('standalone if', 'a\n{{#if t}}\nb\n{{/if}}\nc\n');
add('standalone if indented', 'a\n  {{#if t}}\n  b\n  {{/if}}\nc');
add('standalone else', '{{#if f}}\na\n{{else}}\nb\n{{/if}}\n');
add('standalone crlf', 'a\r\n  {{#each items}}\r\n  {{this}}\r\n  {{/each}}\r\nb\r\n');
add('standalone at start', '{{#if t}}\nx\n{{/if}}');
add('standalone at end', 'x\n{{#if t}}\ny\n{{/if}}');
add('standalone blank only', '  {{#if t}}  \n  x\n  {{/if}}  ');
add('not standalone with text', 'a {{#if t}}\nb\n{{/if}} c');
add('not standalone mustache', 'a\n  {{title}}\nb');
add('standalone comment', 'a\n  {{! note }}\nb');
add('standalone long comment', 'a\n  {{!-- note }} --}}\nb');
add('standalone partial indent', 'a\n  {{> p}}\nb', { partials: { p: 'x\ny\n' } });
add('standalone partial indent no trailing newline', 'a\n  {{> p}}\nb', { partials: { p: 'x\ny' } });
add('standalone partial blank lines', '  {{> p}}\n', { partials: { p: 'x\n\ny\n' } });
add('nested partial indent', '  {{> outer}}\n', { partials: { outer: 'o\n  {{> inner}}\no2\n', inner: 'i1\ni2\n' } });
add('partial indent value newlines', '  {{> p}}\n', { partials: { p: '{{v}}\n' }, data: { v: 'a\nb' } });
add('partial inline not indented', 'a {{> p}} b', { partials: { p: 'x\ny' } });
add('partial tab indent', '\t{{> p}}\n', { partials: { p: 'x\ny\n' } });
add('each standalone objects', '<ul>\n  {{#each people}}\n  <li>{{name}}</li>\n  {{/each}}\n</ul>\n');
add('empty block standalone', 'a\n{{#if t}}\n{{/if}}\nb');
add('two standalone tags in a row', 'a\n{{#if t}}\n{{#if t}}\nb\n{{/if}}\n{{/if}}\nc');
add('standalone lines with trailing spaces', 'a\n{{#if t}}   \nb\n   {{/if}}\nc');

// Whitespace control
add('tilde both', 'a  {{~title~}}  b');
add('tilde left', 'a \n {{~t}} b');
add('tilde right', 'a {{t~}} \n b');
add('tilde block', '<ul>\n  {{~#each items~}}\n  <li>{{this}}</li>\n  {{~/each~}}\n</ul>');
add('tilde else', '{{#if f}} a {{~else~}} b {{/if}}');
add('tilde triple', 'a {{~{html}~}} b');
add('tilde comment', 'a {{~! c ~}} b');
add('tilde partial', 'a {{~> p ~}} b', { partials: { p: 'P' } });
add('tilde close of triple', '[{{{html}~}} ]');
add('hhc style', '    <UL>\r\n      {{~#each items}}\r\n      {{> p}}\r\n      {{~/each}}\r\n    </UL>\r\n', { partials: { p: '<LI>{{this}}\r\n  x' } });

// Escapes and literal braces
add('escaped mustache', '\\{{title}} {{t}}');
add('escaped then tag', '\\{{a}}\\{{b}} {{t}}');
add('double backslash', '\\\\{{t}}');
add('trailing brace', '{{#if t}}x{{/if}}}');
add('trailing brace after value', '{{t}}}');
add('lone braces', 'a { b } c }} d');
add('single brace end', '{');

// Helpers
add('helper generator', '{{generator}} {{{generator}}}');
add('helper concat', '{{concat "a" 1 t none title}}');
add('helper concat raw', '{{{concat "<" ">"}}}');
add('helper data params', '{{#each items}}{{concat @index "-" @first "-" @last}} {{/each}}');
add('helper root', '{{#each people}}{{root_title}}{{/each}}');
add('helper relative path', '{{relative_path "css/site.css"}}');
add('helper relative path index', '{{relative_path "css/site.css"}}', { data: { rel_path: 'index.html' } });
add('helper in partial', '{{> p}}', { partials: { p: '{{generator}}' } });
add('missing helper', '{{nohelper 1}}');

// Errors
add('unclosed block', '{{#if t}}x');
add('mismatched close', '{{#if t}}x{{/each}}');
add('unclosed tag', 'a {{title');
add('close without open', 'x{{/if}}');
add('else outside block', '{{else}}');
add('each without param', '{{#each}}x{{/each}}');
add('empty mustache', '{{}}');

// Features rejected on purpose
add('hash argument', '{{concat a=1}}', { unsupported: true });
add('subexpression', '{{concat (concat "a")}}', { unsupported: true });
add('else if chain', '{{#if f}}a{{else if t}}b{{/if}}', { unsupported: true });
add('block params', '{{#each items as |x|}}{{x}}{{/each}}', { unsupported: true });
add('inverse section', '{{^f}}x{{/f}}', { unsupported: true });
add('partial block', '{{#> p}}default{{/p}}', { unsupported: true });
add('raw block', '{{{{raw}}}}{{x}}{{{{/raw}}}}', { unsupported: true });

module.exports = { cases, data };
