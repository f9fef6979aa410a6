// When the page cannot start, it says so: each fault on a copy of the site that has that one
// fault, loaded in the system's Chromium and read through the accessibility tree, as a screen
// reader reads it. Each must leave one line in an alert and no window of the program; a normal
// start, and a server that sends ProductDemo.wasm with the wrong media type, show no alert and
// log nothing.
//
//   node tests/web/startup.mjs --site build-web/site --failing-program build-web/startup-fault
//
// Exit code 77 when Chromium is not installed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { CHROMIUM, SKIP, axTree, haveChromium, launch, serve, walk } from './lib.mjs';

const HERE = path.dirname(new URL(import.meta.url).pathname);
const { values: options } = parseArgs({
  options: {
    site: { type: 'string', default: path.join(HERE, '../../build-web/site') },
    'failing-program': { type: 'string', default: path.join(HERE, '../../build-web/startup-fault') },
  },
  strict: false,
});
if (!haveChromium()) {
  console.log(`SKIP: no Chromium at ${CHROMIUM} (apt-get install chromium)`);
  process.exit(SKIP);
}

const SERVE_FILES = '; the server must serve ProductDemo.js and ProductDemo.wasm from the folder of this page.';
const TITLE = 'Productdemo';  // the error box's title: the program's file name

// The stored layout of the main window, damaged inside ProductDemo.wasm: a property that TEdit
// does not have, at the line where the layout holds it.
const LAYOUT_GOOD = "Text = 'edtProduct'";
const LAYOUT_BAD = "Texx = 'edtProduct'";
const LAYOUT_LINE = readFileSync(path.join(HERE, '../../forms/uFrmMain.form'), 'utf8')
  .split('\n').findIndex((line) => line.includes(LAYOUT_GOOD)) + 1;

function damageLayout(dir) {
  const file = path.join(dir, 'ProductDemo.wasm');
  const bytes = readFileSync(file);
  const at = bytes.indexOf(LAYOUT_GOOD);
  assert.ok(at >= 0 && bytes.indexOf(LAYOUT_GOOD, at + 1) < 0, `${LAYOUT_GOOD} once in ProductDemo.wasm`);
  bytes.write(LAYOUT_BAD, at);
  writeFileSync(file, bytes);
}

function takeFailingProgram(dir) {
  for (const name of ['ProductDemo.js', 'ProductDemo.wasm'])
    cpSync(path.join(options['failing-program'], name), path.join(dir, name));
}

// Each fault: how the copy of the site, the server or the browser is made to have it; the error
// box that the program shows first, if any (its text); and the line that the page says then.
const FAULTS = [
  {
    name: 'ProductDemo.wasm is missing (the server answers 404)',
    site: (dir) => rmSync(path.join(dir, 'ProductDemo.wasm')),
    says: 'ProductDemo cannot start: the server answered 404 for ProductDemo.wasm' + SERVE_FILES,
  },
  {
    name: 'ProductDemo.js is missing',
    site: (dir) => rmSync(path.join(dir, 'ProductDemo.js')),
    says: 'ProductDemo cannot start: ProductDemo.js could not be loaded' + SERVE_FILES,
  },
  {
    name: 'index.html opened as a file, with no server',
    file: true,
    says: 'ProductDemo cannot start from a file: the browser fetches ProductDemo.wasm only ' +
          'from a web server; serve the folder of this page (./run.sh --web does).',
  },
  {
    name: 'the browser has no WebAssembly',
    init: () => { delete globalThis.WebAssembly; },
    says: 'ProductDemo cannot start: this browser runs no WebAssembly, or it is turned off; ' +
          'open the page in a current browser that allows it.',
  },
  {
    name: 'JavaScript is turned off',
    context: { javaScriptEnabled: false },
    says: 'ProductDemo needs JavaScript: turn it on for this page and reload it.',
  },
  {
    name: "the main window's stored layout does not read",
    site: damageLayout,
    box: `uFrmMain.form:${LAYOUT_LINE}: unknown property 'Texx' of 'TEdit'`,
    says: `ProductDemo could not start: uFrmMain.form:${LAYOUT_LINE}: unknown property 'Texx' of 'TEdit'`,
  },
  {
    name: 'an exception escapes main after the main window is up',
    site: takeFailingProgram,
    box: "the test's program fails here.",
    says: "ProductDemo stopped: the test's program fails here.",
    started: true,
  },
  {
    name: 'the program aborts after the main window is up',
    site: takeFailingProgram,
    query: '?abort',
    says: 'ProductDemo stopped unexpectedly.',
  },
];

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// Serves a copy of the site, changed by `change`, and opens it in a fresh context. Resolves to
// { page, problems, close() }: problems are the page's script errors and console errors and
// warnings.
async function open({ change, types, context: contextOptions, init, query = '', file = false } = {}) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'pd-startup-'));
  cpSync(options.site, dir, { recursive: true });
  if (change) change(dir);
  const server = await serve([dir], { types });
  const context = await browser.newContext(contextOptions);
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  const problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warning') problems.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`script error: ${e.message}`));
  await page.goto(file ? `file://${dir}/index.html` : server.url + query);
  return {
    page, problems,
    close: async () => {
      await context.close();
      await server.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// What a screen reader finds: the text of each alert, and the windows (dialogs) and boxes.
async function read(page) {
  const tree = await axTree(page);
  const text = (node) => [...walk(node)].filter((n) => n.role === 'StaticText').map((n) => n.name).join('');
  const nodes = [...walk(tree)];
  return {
    alerts: nodes.filter((n) => n.role === 'alert').map(text).filter((t) => t !== ''),
    windows: nodes.filter((n) => n.role === 'dialog').map((n) => n.name),
    boxes: nodes.filter((n) => n.role === 'alertdialog').map((n) => ({ name: n.name, text: n.description })),
  };
}

async function until(page, what, check) {
  const deadline = Date.now() + 20000;
  for (;;) {
    const seen = await read(page);
    if (check(seen)) return seen;
    if (Date.now() > deadline) assert.fail(`${what}: the page shows ${JSON.stringify(seen)}`);
    await page.waitForTimeout(50);
  }
}

describe('a page that cannot start says why', () => {
  for (const fault of FAULTS) {
    test(fault.name, async () => {
      const { page, close } = await open({ change: fault.site, context: fault.context, init: fault.init,
                                             query: fault.query, file: fault.file });
      try {
        if (fault.box) {
          // The program reports its failure as on the desktop, in its error box, over the main
          // window if that was up and over nothing of it if it was not; OK ends the program.
          const seen = await until(page, 'the error box', (s) => s.boxes.length > 0);
          assert.deepEqual(seen.boxes, [{ name: TITLE, text: fault.box }]);
          // The box makes the windows inert, which takes them out of the tree.
          assert.equal(await page.locator('.pd-window:not(.pd-hidden)').count(), fault.started ? 1 : 0);
          assert.deepEqual(seen.alerts, []);
          await page.getByRole('button', { name: 'OK' }).click();
        }
        const seen = await until(page, 'the alert', (s) => s.alerts.length > 0);
        assert.deepEqual(seen.alerts, [fault.says]);
        assert.deepEqual(seen.windows, [], 'no window of the program is left');
        assert.deepEqual(seen.boxes, []);
        assert.equal(await page.locator('.pd-window, .pd-errorbox').count(), 0);
      } finally {
        await close();
      }
    });
  }
});

describe('a page that starts says nothing of it', () => {
  const starts = [
    { name: 'served as built', types: {} },
    // The loader compiles it from its bytes then, as a misconfigured server cannot stream it.
    { name: 'ProductDemo.wasm served as application/octet-stream', types: { '.wasm': 'application/octet-stream' } },
  ];
  for (const { name, types } of starts) {
    test(name, async () => {
      const { page, problems, close } = await open({ types });
      try {
        await page.getByRole('dialog', { name: 'FrmMain' }).waitFor();
        await page.getByRole('button', { name: '获取产品名称' }).click();
        await page.getByRole('dialog', { name: 'FrmProduct' }).waitFor();
        const seen = await read(page);
        assert.deepEqual(seen.alerts, []);
        assert.deepEqual(seen.boxes, []);
        assert.deepEqual(problems, []);
      } finally {
        await close();
      }
    });
  }
});
