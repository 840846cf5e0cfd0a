// Headless Debian chromium for the browser tests, driven by the puppeteer-core module of
// the test's node_modules folder:
//
//   const { site, shots, modules, puppeteer } = siteTestArgs();   // or puppeteerIn(modulesDir)
//   const chromium = await launchChromium(puppeteer);
//   try { await chromium.browser.newPage(); ... } finally { await chromium.close(); }
//
//   // run(browser, 'file:///.../Html/', 'file'), then run(browser, 'http://127.0.0.1:N/', 'http')
//   await visitSite(puppeteer, site, { '.html': 'text/html; charset=utf-8' }, run);
//
// Each browser gets a fresh profile folder, removed again by `close()`.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

// puppeteer-core from the node_modules folder `modules`.
export function puppeteerIn(modules) {
  const require = createRequire(path.join(path.resolve(modules), 'noop.js'));
  return require('puppeteer-core');
}

// The arguments of a site's browser test, `<site folder> <screenshot folder> [node_modules]`:
// the two folders resolved, the node_modules folder (./node_modules when not given) and
// puppeteer-core from it. Without the folders, the usage line and status 2.
export function siteTestArgs() {
  const [siteArg, shotsArg, modulesArg] = process.argv.slice(2);
  if (!siteArg || !shotsArg) {
    console.error(`usage: node ${path.basename(process.argv[1])} <site folder> <screenshot folder> [node_modules]`);
    process.exit(2);
  }
  const modules = path.resolve(modulesArg || 'node_modules');
  return { site: path.resolve(siteArg), shots: path.resolve(shotsArg), modules, puppeteer: puppeteerIn(modules) };
}

// The chromium on PATH, under either of its Debian names.
function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser'])
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {
      // try the next name
    }
  throw new Error('chromium is not on PATH');
}

// A headless browser with its own profile, without the sandbox when run as root.
export async function launchChromium(puppeteer) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qs-chromium-'));
  const removeProfile = () => fs.rmSync(profile, { recursive: true, force: true });
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  let browser;
  try {
    browser = await puppeteer.launch({ executablePath: chromiumPath(), args, headless: true });
  } catch (e) {
    removeProfile();
    throw e;
  }
  return {
    browser,
    async close() {
      await browser.close();
      removeProfile();
    },
  };
}

// A static file server for `root` on a free loopback port, with the content type of each
// file extension in `types` (others are "application/octet-stream").
function serve(root, types) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const file = path.join(root, decodeURIComponent(url.pathname));
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// `run(browser, base, mode)` on the site in folder `site`, opened from file:// and then
// from a loopback HTTP server that answers with `types`.
export async function visitSite(puppeteer, site, types, run) {
  const chromium = await launchChromium(puppeteer);
  const server = await serve(site, types);
  try {
    await run(chromium.browser, pathToFileURL(site).href + '/', 'file');
    await run(chromium.browser, `http://127.0.0.1:${server.address().port}/`, 'http');
  } finally {
    await chromium.close();
    server.close();
  }
}
