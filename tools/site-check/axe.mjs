// Accessibility findings of a page or frame, from axe-core (the npm package pinned by the
// workspace) run inside it:
//
//   const findings = await seriousFindings(frame, modules);
//   // ['toc.html: aria-command-name (ARIA commands must have an accessible name) x16: <span role="button" ...']
//
// Only findings of impact "serious" or "critical" are given, one line per rule with the
// number of elements and the first of them; frames inside the document are left to
// their own call.
import { createRequire } from 'node:module';
import path from 'node:path';

const SERIOUS = new Set(['serious', 'critical']);
const SHOWN_HTML_CHARS = 160;

// The path of axe.min.js in the node_modules folder `modules`.
function axeScript(modules) {
  const require = createRequire(path.join(path.resolve(modules), 'noop.js'));
  return require.resolve('axe-core/axe.min.js');
}

// The serious and critical findings of the document in `frame` (a puppeteer Page or Frame).
export async function seriousFindings(frame, modules) {
  const hasAxe = await frame.evaluate(() => typeof window.axe === 'object');
  if (!hasAxe) await frame.addScriptTag({ path: axeScript(modules) });
  const result = await frame.evaluate(() => window.axe.run(document, { iframes: false, preload: false, resultTypes: ['violations'] }));
  const where = decodeURIComponent(frame.url().split('/').pop());
  return result.violations.filter((v) => SERIOUS.has(v.impact)).map((v) =>
    `${where}: ${v.id} (${v.help}) x${v.nodes.length}: ${v.nodes[0].html.slice(0, SHOWN_HTML_CHARS)}`);
}
