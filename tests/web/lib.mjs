// What the browser tests and bench/run-web.sh share: a static server for the site folder, the
// system's Chromium driven by playwright-core, and reading what a screen reader reads.
import { createServer } from 'node:http';
import { createReadStream, existsSync, readFileSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { after, before } from 'node:test';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { gzipSync } from 'node:zlib';

export const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
export const SKIP = 77;  // ctest's SKIP_RETURN_CODE

// One server of `roots` and one browser of the engine for a whole test file: started before its
// first test, ended after its last. Resolves nothing itself: read `.site` and `.browser` once
// the tests run.
export function browserAndSite(driver, roots) {
  const shared = { site: null, browser: null };
  before(async () => {
    shared.site = await serve(roots.map((r) => path.resolve(r)), { inject: driver.inject });
    shared.browser = await driver.launch();
  });
  after(async () => {
    await shared.browser?.close();
    await shared.site?.close();
  });
  return shared;
}

// A test's command line (--engine NAME, default chromium, and the options it names) and the
// engine's driver from tests/web/drivers/; exits with SKIP when the engine is not installed.
export async function engineAndOptions(options) {
  const { values } = parseArgs({
    options: { engine: { type: 'string', default: 'chromium' }, ...options },
    strict: false,
  });
  const driver = await import(`./drivers/${values.engine}.mjs`);
  const notHere = driver.missing();
  if (notHere) {
    console.log(`SKIP: ${notHere}`);
    process.exit(SKIP);
  }
  return { driver, options: values };
}

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm', '.png': 'image/png',
  '.css': 'text/css; charset=utf-8', '.json': 'application/json', '.ico': 'image/x-icon',
};

// Serves files from the first of roots that has them, on a free port of 127.0.0.1, uncompressed
// and uncached, so that every load brings every byte. With inject, every HTML page gets that
// script first in its head (for an engine that reports no console messages itself). `types`
// maps an extension to the media type to send in place of the right one, as a misconfigured
// server does. `port` listens there rather than on a free one (a server started again on one
// origin). With hold, a file's answer waits until the promise that hold(path) returns (if any)
// settles, as a slow network holds it. Resolves to { url, close() }.
export function serve(roots, { inject, types = {}, port = 0, hold } = {}) {
  const server = createServer(async (req, res) => {
    await hold?.(new URL(req.url, 'http://x').pathname);
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (rel.endsWith('/')) rel += 'index.html';
    for (const root of roots) {
      const file = path.join(root, path.normalize(rel));
      if (!file.startsWith(path.resolve(root) + path.sep)) continue;
      if (existsSync(file) && statSync(file).isFile()) {
        if (inject && path.extname(file) === '.html') {
          const page = readFileSync(file, 'utf8').replace(/<head>/i, (head) => `${head}<script>${inject}</script>`);
          res.writeHead(200, { 'Content-Type': TYPES['.html'], 'Cache-Control': 'no-store' });
          res.end(req.method === 'HEAD' ? undefined : page);
          return;
        }
        res.writeHead(200, {
          'Content-Type': types[path.extname(file)] || TYPES[path.extname(file)] || 'application/octet-stream',
          'Content-Length': statSync(file).size,
          'Cache-Control': 'no-store',
        });
        if (req.method === 'HEAD') res.end();
        else createReadStream(file).pipe(res);
        return;
      }
    }
    res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        url: `http://127.0.0.1:${port}/`,
        close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
      });
    });
  });
}

// playwright-core as tests/web/ installs it (npm ci there), wherever the caller lives.
export function playwright() {
  const require = createRequire(new URL('./package.json', import.meta.url));
  try {
    return require('playwright-core');
  } catch (e) {
    throw new Error(`playwright-core is not installed in ${path.dirname(new URL(import.meta.url).pathname)}: ` +
                    `run scripts/install-deps.sh web (${e.message})`);
  }
}

export function haveChromium() {
  return existsSync(CHROMIUM);
}

export async function launch() {
  return playwright().chromium.launch({
    executablePath: CHROMIUM,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
}

// The page's accessibility tree as Chromium gives it to assistive technology: the nodes that are
// not ignored, each as { role, name, value, description, focused, modal, children }.
export async function axTree(page) {
  const cdp = await page.context().newCDPSession(page);
  try {
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const byId = new Map(nodes.map((n) => [n.nodeId, n]));
    const build = (n) => {
      const kids = (n.childIds || []).map((id) => byId.get(id)).filter(Boolean).flatMap(build);
      if (n.ignored) return kids;
      const props = Object.fromEntries((n.properties || []).map((p) => [p.name, p.value.value]));
      return [{
        role: n.role?.value, name: n.name?.value ?? '', value: n.value?.value,
        description: n.description?.value, focused: !!props.focused, modal: !!props.modal,
        disabled: !!props.disabled, children: kids, properties: props,
      }];
    };
    const root = nodes.find((n) => !n.parentId);
    return build(root)[0];
  } finally {
    await cdp.detach();
  }
}

export function* walk(node) {
  yield node;
  for (const child of node.children) yield* walk(child);
}

// Loads url in a fresh tab and weighs what it brought: every response's body in bytes as
// received (the test server sends nothing compressed) and gzipped at level 9, as a server would
// send it compressed, the linked icon included even where the browser fetches it outside the
// page. Resolves to { total, gzip, files: [[url, bytes, gzipBytes], ...] }.
export async function weighPage(browser, url) {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    const responses = [];
    page.on('response', (r) => responses.push(r));
    await page.goto(url, { waitUntil: 'networkidle' });
    await page.waitForFunction(() => performance.getEntriesByName('first-window').length > 0);
    const files = [];
    const add = (url, body) => files.push([url, body.length, gzipSync(body, { level: 9 }).length]);
    for (const r of responses) add(r.url(), await r.body());
    const icons = await page.evaluate(() => [...document.querySelectorAll('link[rel~=icon]')].map((l) => l.href));
    for (const href of icons) {
      if (!files.some(([u]) => u === href)) add(href, await (await page.request.get(href)).body());
    }
    return { total: files.reduce((sum, [, bytes]) => sum + bytes, 0),
             gzip: files.reduce((sum, [, , gzip]) => sum + gzip, 0), files };
  } finally {
    await context.close();
  }
}

// WCAG's relative luminance of a computed colour ('rgb(r, g, b)'), and the contrast ratio of two.
export function luminance(css) {
  const parts = css.match(/[\d.]+/g);
  if (!parts || parts.length < 3) throw new Error(`not a colour: ${css}`);
  const [r, g, b] = parts.slice(0, 3).map((c) => {
    const s = Number(c) / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
export function contrast(a, b) {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}
