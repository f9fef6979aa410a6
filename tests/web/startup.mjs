// When the page cannot start, it says so: each fault on a copy of the site that has that one
// fault, loaded in a real browser engine and found through the engine's accessibility, as a
// screen reader finds it. Each must leave one line in an alert and no window of the program that
// takes input: the first window, which the page brings before the program runs, stays greyed
// and inert where the program never ran it, and no screen reader finds it; a
// normal start, and a server that sends ProductDemo.wasm with the wrong media type, show no alert
// and report no problem. Each engine is driven through its module in drivers/.
//
//   node tests/web/startup.mjs [--engine chromium|firefox|webkit] --site build-web/site
//                              --failing-program build-web/startup-fault
//
// Exit code 77 when the engine is not installed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { axTree, engineAndOptions, launch as launchChromium, serve, walk } from './lib.mjs';
import { DONE, GET, PRODUCT, WORDS } from './program.mjs';

const HERE = path.dirname(new URL(import.meta.url).pathname);
const { driver, options } = await engineAndOptions({
  site: { type: 'string', default: path.join(HERE, '../../build-web/site') },
  'failing-program': { type: 'string', default: path.join(HERE, '../../build-web/startup-fault') },
});

const SERVE_FILES = '; the server must serve ProductDemo.js and ProductDemo.wasm from the folder of this page.';
const TITLE = 'Productdemo';  // the error box's title: the program's file name

// The main window's compiled layout inside ProductDemo.wasm (ui/LayoutReader.h), found by its
// head and root, which the product window's does not share. Damaged two ways: the edit's
// property Text renamed to one that TEdit does not have, reported at the line where the text
// holds it; and a version that this program does not read.
const LAYOUT_HEAD = Buffer.from('PDLY\x01\x07FrmMain\x08TFrmMain', 'latin1');
const LAYOUT_LINE = readFileSync(path.join(HERE, '../../forms/uFrmMain.form'), 'utf8')
  .split('\n').findIndex((line) => line.includes("Text = 'edtProduct'")) + 1;
const VERSION_AT = 4;  // after "PDLY"

function damageLayout(damage) {
  return (dir) => {
    const file = path.join(dir, 'ProductDemo.wasm');
    const bytes = readFileSync(file);
    const at = bytes.indexOf(LAYOUT_HEAD);
    assert.ok(at >= 0 && bytes.indexOf(LAYOUT_HEAD, at + 1) < 0, 'the main layout once in ProductDemo.wasm');
    damage(bytes, at);
    writeFileSync(file, bytes);
  };
}

function renameText(bytes, layout) {
  const name = Buffer.from('\x04Text', 'latin1');
  const at = bytes.indexOf(name, layout);
  assert.ok(at > layout && at - layout < 2000, 'the property Text in the main layout');
  bytes.write('\x04Texx', at, 'latin1');
}

// A browser without WebAssembly, old or with it turned off by policy: the page's first script
// takes it away before anything else runs.
function withoutWebAssembly(dir) {
  const file = path.join(dir, 'index.html');
  writeFileSync(file, readFileSync(file, 'utf8').replace(/<head>/i, '$&<script>delete window.WebAssembly;</script>'));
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
    greyed: true,
    site: (dir) => rmSync(path.join(dir, 'ProductDemo.wasm')),
    says: 'ProductDemo cannot start: the server answered 404 for ProductDemo.wasm' + SERVE_FILES,
  },
  {
    name: 'ProductDemo.js is missing',
    greyed: true,
    site: (dir) => rmSync(path.join(dir, 'ProductDemo.js')),
    says: 'ProductDemo cannot start: ProductDemo.js could not be loaded' + SERVE_FILES,
  },
  {
    name: 'index.html opened as a file, with no server',
    greyed: true,
    file: true,
    // Firefox lets a page from a file fetch the files beside it: there it starts.
    startsIn: ['firefox'],
    says: 'ProductDemo cannot start from a file: the browser fetches ProductDemo.wasm only ' +
          'from a web server; serve the folder of this page (./run.sh --web does).',
  },
  {
    name: 'the browser has no WebAssembly',
    greyed: true,
    site: withoutWebAssembly,
    says: 'ProductDemo cannot start: this browser runs no WebAssembly, or it is turned off; ' +
          'open the page in a current browser that allows it.',
  },
  {
    name: 'JavaScript is turned off',
    noScript: true,
    cannot: {
      firefox: 'the Firefox driver cannot turn JavaScript off',
      webkit: 'the WebKit driver cannot turn JavaScript off',
    },
    says: 'ProductDemo needs JavaScript: turn it on for this page and reload it.',
  },
  {
    name: "the main window's stored layout names a property its control does not have",
    greyed: true,
    site: damageLayout(renameText),
    box: `uFrmMain.form:${LAYOUT_LINE}: unknown property 'Texx' of 'TEdit'`,
    says: `ProductDemo could not start: uFrmMain.form:${LAYOUT_LINE}: unknown property 'Texx' of 'TEdit'`,
  },
  {
    name: "the main window's compiled layout is damaged",
    greyed: true,
    site: damageLayout((bytes, at) => { bytes[at + VERSION_AT] = 2; }),
    box: `uFrmMain.form: the compiled layout is damaged at byte ${VERSION_AT + 1}: version 2, not 1.`,
    says: 'ProductDemo could not start: uFrmMain.form: the compiled layout is damaged at byte ' +
          `${VERSION_AT + 1}: version 2, not 1.`,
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
    // It showed the window but never took input from it.
    greyed: true,
    says: 'ProductDemo stopped unexpectedly.',
  },
];

let browser;
before(async () => { browser = await driver.launch(); });
after(async () => { await browser?.close(); });

// Serves a copy of the site, changed by `change`, and opens it in a page of its own. Resolves to
// { page, close() }.
async function open({ change, types, query = '', file = false } = {}) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'pd-startup-'));
  cpSync(options.site, dir, { recursive: true });
  if (change) change(dir);
  const server = await serve([dir], { types, inject: driver.inject });
  const page = await browser.newPage();
  await page.goto(file ? `file://${dir}/index.html` : server.url + query);
  return {
    page,
    close: async () => {
      await page.close();
      await server.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// What the page shows: the text of each alert that has any, found as the engine's accessibility
// finds alerts; the program's windows and error boxes that are there.
async function read(page) {
  const located = (await page.locate('alert')).filter((a) => a.height > 0).length;
  const dom = await page.evaluate(() => ({
    alerts: [...document.querySelectorAll('[role=alert]')].map((e) => e.textContent).filter((t) => t !== ''),
    // The windows that work: shown, not busy starting, not greyed.
    windows: document.querySelectorAll('.pd-window:not(.pd-hidden):not([aria-busy]):not(.pd-unavailable)').length,
    left: document.querySelectorAll('.pd-window:not(.pd-unavailable), .pd-errorbox').length,
    starting: [...document.querySelectorAll('[role=status]')].filter((e) => e.checkVisibility() && e.textContent).length,
    greyed: [...document.querySelectorAll('.pd-window.pd-unavailable')].map((w) =>
      w.inert && w.checkVisibility() && Number(getComputedStyle(w).opacity) < 1),
    boxes: [...document.querySelectorAll('[role=alertdialog]')].map((box) => ({
      name: document.getElementById(box.getAttribute('aria-labelledby')).textContent,
      text: document.getElementById(box.getAttribute('aria-describedby')).textContent,
    })),
  }));
  return { ...dom, located };
}

async function until(page, what, check) {
  const deadline = Date.now() + 20000;
  for (;;) {
    const seen = await read(page);
    if (check(seen)) return seen;
    if (Date.now() > deadline) assert.fail(`${what}: the page shows ${JSON.stringify(seen)}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

async function click(page, role, name, within) {
  const [target] = await page.locate(role, name, within);
  assert.ok(target, `${role} ${name}`);
  await page.click(target.x + target.width / 2, target.y + target.height / 2);
}

// With JavaScript turned off nothing of the page's scripts runs, so this one is read in Chromium
// through Playwright, which can turn it off, and from the tree that Chromium gives a screen reader.
async function readWithoutScripts() {
  const chromium = await launchChromium();
  const dir = mkdtempSync(path.join(os.tmpdir(), 'pd-startup-'));
  cpSync(options.site, dir, { recursive: true });
  const server = await serve([dir]);
  try {
    const context = await chromium.newContext({ javaScriptEnabled: false });
    const page = await context.newPage();
    await page.goto(server.url);
    const nodes = [...walk(await axTree(page))];
    const text = (node) => [...walk(node)].filter((n) => n.role === 'StaticText').map((n) => n.name).join('');
    // The first window is in the page, greyed and inert (which no script takes away).
    const first = await page.locator('section.pd-window').evaluateAll((windows) =>
      windows.map((w) => w.inert && Number(getComputedStyle(w).opacity) < 1));
    // and no word that the program is starting
    const statuses = nodes.filter((n) => n.role === 'status').map(text).filter((t) => t !== '');
    return {
      alerts: nodes.filter((n) => n.role === 'alert').map(text).filter((t) => t !== ''),
      windows: nodes.filter((n) => n.role === 'dialog').length,
      first,
      statuses,
    };
  } finally {
    await chromium.close();
    await server.close();
    rmSync(dir, { recursive: true, force: true });
  }
}

// The program comes up and answers a click, with no alert and no problem reported.
async function startsQuietly(page) {
  const deadline = Date.now() + 20000;
  const window = async (name) => {
    while ((await page.locate('dialog', name)).length === 0) {
      assert.ok(Date.now() < deadline, `${name} comes up`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  };
  await window('FrmMain');
  await click(page, 'button', '获取产品名称');
  await window('FrmProduct');
  const seen = await read(page);
  assert.deepEqual([seen.alerts, seen.located, seen.boxes], [[], 0, []]);
  assert.deepEqual(await page.problems(), []);
}

describe(`a page that cannot start says why (${driver.engine})`, () => {
  for (const fault of FAULTS) {
    const skip = fault.cannot?.[driver.engine] || false;
    test(fault.name, { skip }, async () => {
      if (fault.noScript) {
        assert.deepEqual(await readWithoutScripts(), { alerts: [fault.says], windows: 0, first: [true], statuses: [] });
        return;
      }
      const { page, close } = await open({ change: fault.site, query: fault.query, file: fault.file });
      try {
        if (fault.startsIn?.includes(driver.engine)) {
          await startsQuietly(page);
          return;
        }
        if (fault.box) {
          // The program reports its failure as on the desktop, in its error box, over the main
          // window if that was up and over nothing of it if it was not; OK ends the program.
          const seen = await until(page, 'the error box', (s) => s.boxes.length > 0);
          assert.deepEqual(seen.boxes, [{ name: TITLE, text: fault.box }]);
          assert.equal(seen.windows, fault.started ? 1 : 0);
          assert.deepEqual(seen.alerts, []);
          await click(page, 'button', 'OK', ['alertdialog', TITLE]);
        }
        // (read in the DOM and through the engine's accessibility, one after the other)
        const seen = await until(page, 'the alert', (s) => s.alerts.length > 0 && s.located > 0);
        assert.deepEqual(seen.alerts, [fault.says]);
        assert.equal(seen.located, 1, 'the alert, as the engine\'s accessibility finds it');
        assert.equal(seen.left, 0, 'no window or box of the program is left');
        assert.equal(seen.starting, 0, 'nothing says any longer that the program is starting');
        assert.deepEqual(seen.greyed, fault.greyed ? [true] : [], 'the first window greyed and inert where the program never took input');
        assert.equal((await page.locate('dialog')).length, 0);
      } finally {
        await close();
      }
    });
  }
});

// The error box from a failing handler, over the main window and over a modal one inside it: each
// time OK takes the box away, and the program goes on with its windows as they were.
describe(`a failing handler is reported and the program goes on (${driver.engine})`, () => {
  test('a subscriber in the product window, then the click on 获取产品名称', async () => {
    const { page, close } = await open({ change: takeFailingProgram, query: '?handlers' });
    const windows = async () => (await read(page)).windows;
    const dismiss = async (text, shownWindows) => {
      const seen = await until(page, text, (s) => s.boxes.length > 0);
      assert.deepEqual(seen.boxes, [{ name: TITLE, text }]);
      assert.equal(seen.windows, shownWindows);
      await click(page, 'button', 'OK', ['alertdialog', TITLE]);
      await until(page, 'the box gone', (s) => s.boxes.length === 0);
    };
    try {
      for (let round = 0; round < 2; round++) {
        await until(page, 'the main window', (s) => s.windows === 1);
        await click(page, 'button', GET);
        await until(page, 'the product window', (s) => s.windows === 2);
        await click(page, 'button', DONE, ['dialog', PRODUCT]);
        await dismiss("the test's subscriber fails here.", 2);
        assert.equal(await windows(), 2, 'the product window stays');
        await click(page, 'button', WORDS['zh-Hans'].close, ['dialog', PRODUCT]);
        await dismiss("the test's handler fails here.", 1);
      }
      const seen = await read(page);
      assert.deepEqual([seen.alerts, seen.windows], [[], 1]);
      assert.deepEqual(await page.problems(), []);
    } finally {
      await close();
    }
  });
});

describe(`a page that starts says nothing of it (${driver.engine})`, () => {
  const starts = [
    { name: 'served as built', types: {} },
    // The loader compiles it from its bytes then, as a misconfigured server cannot stream it.
    { name: 'ProductDemo.wasm served as application/octet-stream', types: { '.wasm': 'application/octet-stream' } },
  ];
  for (const { name, types } of starts) {
    test(name, async () => {
      const { page, close } = await open({ types });
      try {
        await startsQuietly(page);
      } finally {
        await close();
      }
    });
  }
});
