// Writes node_url_cases.json: for every input, what Node's URL makes of it (href,
// hostname, pathname) or null when it throws. Run with `node make_node_cases.js` after
// changing the inputs; the C++ test compares the parser with this table.
'use strict';
const fs = require('fs');
const path = require('path');

const fixed = [
  // Special schemes, hosts and ports.
  'http://example.com', 'HTTP://EXAMPLE.COM/', 'http://Example.com:80/a', 'https://example.com:443/',
  'https://example.com:8443/x', 'http://example.com:/x', 'http://example.com:65535/', 'http://example.com:65536/',
  'http://example.com:8x/', 'http://user:pa ss@example.com/', 'http://user@example.com', 'http://@example.com/',
  'http://a@b@example.com/', 'http://:pass@example.com/', 'http://', 'http:///x', 'http:example.com/a',
  'http:\\\\example.com\\a\\b', 'https://ex%41mple.com/', 'http://exa mple.com/', 'http://exa<mple.com/',
  'http://127.0.0.1/', 'http://0x7f.1/', 'http://2130706433/', 'http://0177.0.0.1/', 'http://1.2.3.256/',
  'http://256.1.1.1/', 'http://1.2.3.4.5/', 'http://1.2.3.4./', 'http://09.1.1.1/', 'http://0x/', 'http://1.2.3/',
  'http://[::1]/', 'http://[::1]:8080/', 'http://[0:0:0:0:0:0:0:1]/', 'http://[2001:db8::1:0:0:1]/',
  'http://[2001:DB8:0:0:1:0:0:1]/', 'http://[::ffff:1.2.3.4]/', 'http://[1:2:3:4:5:6:7:8]/', 'http://[1::]/',
  'http://[::1/', 'http://[1:2:3:4:5:6:7:8:9]/', 'http://[::1.2.3]/', 'http://[g::1]/', 'ws://example.com:80/',
  'wss://example.com:443/chat', 'ftp://ftp.example.com:21/pub', 'ftp://ftp.example.com:2121/pub',
  // Paths, dots and percent-encoding.
  'http://example.com/a/./b/../c', 'http://example.com/a/b/..', 'http://example.com/a/b/.', 'http://example.com/../../x',
  'http://example.com/%2e/x', 'http://example.com/%2E%2e/x', 'http://example.com/a/.%2E/b', 'http://example.com/a b',
  'http://example.com/a%20b', 'http://example.com/ä', 'http://example.com/{x}', 'http://example.com/a^b',
  'http://example.com/a`b', 'http://example.com/a"b', 'http://example.com/a<b>', 'http://example.com/%zz',
  'http://example.com/a\\b', 'http://example.com/?q=1 2', "http://example.com/?q='x'", 'http://example.com/#f g',
  'http://example.com/#f`g', 'http://example.com/?', 'http://example.com/#', 'http://example.com?x', 'http://example.com#y',
  'http://example.com/a?b#c?d#e', '  http://example.com/  ', 'ht\ttp://exa\nmple.com/', 'http://example.com/\u0001',
  // Non-special schemes.
  'untitled:Untitled-1', 'mailto:someone@example.com', 'urn:isbn:0451450523', 'foo:/bar/baz', 'foo://host/path',
  'foo://host', 'foo://host?q', 'foo://Host:99/p', 'foo://h:0', 'foo:///x', 'foo://', 'foo:', 'foo:a b',
  "foo:?q'x", 'foo:/.//p', 'foo:/a/../..//p', 'foo://h/a\\b', 'foo://ex ample/', 'foo://ex%20ample/', 'foo://[::1]/x',
  'data:text/plain,hello', 'javascript:alert(1)', 'vscode-notebook-cell:/a/b.ipynb#W0sZmlsZQ%3D%3D', 'git+ssh://git@host/repo',
  'a1+.-:x', 'FOO:BAR', 'foo://@h/', 'foo://u:p@h/',
  // File URLs.
  'file:///home/me/a.pas', 'file://localhost/home/me/a.pas', 'file://LOCALHOST/x', 'file://server/share/a.pas',
  'file:///C:/Users/me/a.pas', 'file:///c:/x', 'file:///C|/x', 'file:/C:/x', 'file:C:/x', 'file:c:\\x\\y',
  'file://C:/x', 'file://C|/x', 'file:///C:', 'file:///C:/', 'file:///C:/../x', 'file:///C:/a/../../x', 'file:///a/../../x',
  'file:///C:/a%20b/c.pas', 'file:///C:/Program Files/x.pas', 'file:///home/me/a b.pas', 'file:///home/me/%', 'file:',
  'file:/', 'file://', 'file:///', 'file:x', 'file:/x', 'file://host', 'file://host/', 'file://server/C:/x',
  'file:///x?q#f', 'file:\\\\\\\\server\\share', 'file:\\\\C:\\x', 'file:///C:/x/./y/../z', 'file:///%2e%2e/x',
  'file://127.0.0.1/x', 'file://[::1]/x', 'file://ex ample/x', 'file://a:1/x', 'file:///ä/ö.pas', 'file:///a#b#c',
  'FILE:///X', 'file:///C:/a\\b', 'file:////server/share',
  // Not URLs.
  '', ' ', 'Unit1.pas', '/home/me/a.pas', 'C:\\x\\y.pas', './a', '../a', '1http://x', '://x', 'http//x', '+x:y', 'C:x',
];

// Paths as editors send them, in both path forms.
const segments = ['src', 'Source Files', 'a#b', 'a?b', 'a%b', 'Ünïcode', 'x.y.z', '..', '.', 'a;b', 'a=b', 'a[b]', 'a|b', 'a@b', 'a{b}', 'a~b', 'a!$&()*+,b'];
const generated = [];
for (const seg of segments) {
  generated.push(`file:///home/me/${seg}/Unit1.pas`);
  generated.push(`file:///C:/Projects/${seg}/Unit1.pas`);
  generated.push(`file://localhost/C:/${seg}`);
  generated.push(`http://example.com/${seg}?${seg}#${seg}`);
  generated.push(`foo:${seg}`);
}
for (const host of ['EXAMPLE.org', '0x0.0', '0', '1.1', '4294967295', '4294967296', 'a.b.', 'a..b', 'xn--nxasmq6b', '%41', 'a%2eb', '[::]', '[::ffff:0:0]', '[0:0:1::]', '[1:0:0:2::3:0]']) {
  generated.push(`http://${host}/`);
  generated.push(`file://${host}/x`);
}

const cases = [...fixed, ...generated].map((input) => {
  try {
    const u = new URL(input);
    return { input, href: u.href, hostname: u.hostname, pathname: u.pathname };
  } catch (e) {
    return { input, href: null };
  }
});
fs.writeFileSync(path.join(__dirname, 'node_url_cases.json'), JSON.stringify(cases, null, 1) + '\n');
console.log(`${cases.length} cases`);
