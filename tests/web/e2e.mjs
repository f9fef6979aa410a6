// The web program, served as any static site and used the way a person uses it: real mouse and
// keyboard input in the system's Chromium, windows and controls found by role and accessible
// name, as a screen reader finds them.
//
//   node tests/web/e2e.mjs --site build-web/site [--site MORE_ROOT] [--icon res/icon/MAINICON-32.png]
//                          [node:test options, e.g. --test-name-pattern=confirm]
//
// One table of scenarios (the same as tests/e2e/test_e2e.py's for the desktop programs), then
// what a browser adds: the accessibility tree, tab order, modality, the end of the program, two
// tabs, no leak over 40 requests, and 100,000 characters of mixed text. Every test fails on any
// script error, console error or warning, failed request or HTTP error. Exit code 77 when
// Chromium is not installed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { CHROMIUM, SKIP, axTree, haveChromium, launch, serve, walk } from './lib.mjs';

const HERE = path.dirname(new URL(import.meta.url).pathname);
const { values: options } = parseArgs({
  options: {
    site: { type: 'string', multiple: true, default: [path.join(HERE, '../../build-web/site')] },
    icon: { type: 'string', default: path.join(HERE, '../../res/icon/MAINICON-32.png') },
  },
  strict: false,
});
if (!haveChromium()) {
  console.log(`SKIP: no Chromium at ${CHROMIUM} (apt-get install chromium)`);
  process.exit(SKIP);
}

const MAIN = 'FrmMain';
const PRODUCT = 'FrmProduct';
const FIRST_TEXT = 'edtProduct';
const OFFERED_NAME = '数控车床001';
const MAIN_EDIT = '产品名称：';
const PRODUCT_EDIT = '请输入产品名称：';
const GET = '获取产品名称';
const DONE = '确定';
// The memo's lines, kept once for the tests of every language.
const MEMO = readFileSync(path.join(HERE, '../support/memo-lines.txt'), 'utf8').replace(/\n$/, '');
const MARKER = 'Q';  // typed into whatever has the focus at start; the memo's text has none

// Each scenario is a list of steps, run in order on a freshly loaded page (the table of
// tests/e2e/test_e2e.py; Alt+F4 belongs to the browser, not to the page, so the web program
// closes its windows by their close box only):
//   ['start']              the main window as it comes up, the memo focused
//   ['open', how]          'click' the main window's button, or 'space' (it has the focus)
//   ['selected', text]     the product edit is focused and holds text, wholly selected
//   ['keys', key...]       keys pressed in the product window
//   ['type', text]         typed into the product window
//   ['text', text]         the product edit holds text, and the product window is still there
//   ['confirm', how]       'mouse', or Tab to the button and 'space' or 'enter'
//   ['close', 'close box'] the product window's close box
//   ['main', text]         the main window's edit holds text
//   ['end', 'close box']   the main window's close box ends the program
const SCENARIOS = {
  start: [
    ['start'],
    ['end', 'close box'],
  ],
  enter_and_esc_do_nothing: [
    ['open', 'click'],
    ['selected', OFFERED_NAME],
    ['keys', 'Enter'],
    ['keys', 'Escape'],
    ['text', OFFERED_NAME],
    ['close', 'close box'],
    ['main', FIRST_TEXT],
    ['end', 'close box'],
  ],
  close_box_passes_nothing: [
    ['open', 'click'],
    ['type', '不要这个'],
    ['close', 'close box'],
    ['open', 'space'],
    ['selected', OFFERED_NAME],
    ['close', 'close box'],
    ['main', FIRST_TEXT],
    ['end', 'close box'],
  ],
  confirm_what_is_offered: [
    ['open', 'click'],
    ['confirm', 'mouse'],
    ['main', OFFERED_NAME],
    ['end', 'close box'],
  ],
  confirm_by_mouse: [
    ['open', 'click'],
    ['type', 'ABC车床'],
    ['text', 'ABC车床'],
    ['confirm', 'mouse'],
    ['open', 'space'],
    ['selected', OFFERED_NAME],
    ['close', 'close box'],
    ['main', 'ABC车床'],
    ['end', 'close box'],
  ],
  confirm_by_space: [
    ['open', 'click'],
    ['type', 'Lathe 7'],
    ['confirm', 'space'],
    ['open', 'space'],
    ['selected', OFFERED_NAME],
    ['close', 'close box'],
    ['main', 'Lathe 7'],
    ['end', 'close box'],
  ],
  confirm_by_enter: [
    ['open', 'click'],
    ['type', '数控铣床002'],
    ['confirm', 'enter'],
    ['main', '数控铣床002'],
    ['end', 'close box'],
  ],
  confirm_empty_name: [
    ['open', 'click'],
    ['keys', 'Delete'],
    ['text', ''],
    ['confirm', 'enter'],
    ['main', ''],
    ['end', 'close box'],
  ],
  every_request_starts_afresh: [
    ['open', 'click'],
    ['type', '车床一号'],
    ['confirm', 'enter'],
    ['open', 'space'],
    ['selected', OFFERED_NAME],
    ['type', '车床二号'],
    ['close', 'close box'],
    ['open', 'space'],
    ['selected', OFFERED_NAME],
    ['type', '车床三号'],
    ['close', 'close box'],
    ['open', 'space'],
    ['selected', OFFERED_NAME],
    ['confirm', 'mouse'],
    ['main', OFFERED_NAME],
    ['end', 'close box'],
  ],
};

// Where the stored layouts put each control in its window's client area, in CSS pixels.
const LAYOUT = {
  [MAIN]: {
    client: [278, 390],
    controls: [
      ['label', MAIN_EDIT, [32, 56]],
      ['textbox', MEMO, [32, 160, 201, 201]],
      ['button', GET, [64, 94, 121, 35]],
      ['textbox', MAIN_EDIT, [98, 53, 121, 21]],
    ],
  },
  [PRODUCT]: {
    client: [307, 264],
    controls: [
      ['label', PRODUCT_EDIT, [56, 56]],
      ['textbox', PRODUCT_EDIT, [56, 75, 121, 21]],
      ['button', DONE, [77, 131, 75, 25]],
    ],
  },
};

let browser;
let site;

// Input reaches the program through its queue, so its answer shows a moment after the input
// was sent: a check is retried until it holds or three seconds have passed.
async function eventually(check, timeout = 3000) {
  const end = Date.now() + timeout;
  for (;;) {
    try {
      return await check();
    } catch (failure) {
      if (Date.now() > end) throw failure;
      await new Promise((r) => setTimeout(r, 20));
    }
  }
}
const icon = readFileSync(options.icon);

before(async () => {
  site = await serve(options.site.map((s) => path.resolve(s)));
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await site?.close();
});

// --- the page and what it says

// One tab of the program, freshly loaded, that records every problem the page reports.
class App {
  constructor(page) {
    this.page = page;
    this.problems = [];
    page.on('console', (m) => {
      if (m.type() === 'error' || m.type() === 'warning') this.problems.push(`console ${m.type()}: ${m.text()}`);
    });
    page.on('pageerror', (e) => this.problems.push(`script error: ${e.message}`));
    page.on('requestfailed', (r) => this.problems.push(`request failed: ${r.url()} ${r.failure()?.errorText}`));
    page.on('response', (r) => {
      if (r.status() >= 400) this.problems.push(`HTTP ${r.status()}: ${r.url()}`);
    });
    this.main = this.window(MAIN);
    this.product = this.window(PRODUCT);
  }

  static async open(context) {
    const app = new App(await context.newPage());
    await app.load();
    return app;
  }

  async load() {
    await this.page.goto(site.url);
    await this.firstWindow();
  }

  async firstWindow() {
    await this.page.waitForFunction(() => performance.getEntriesByName('first-window').length > 0,
      null, { timeout: 15000 });
  }

  window(caption) {
    return this.page.getByRole('dialog', { name: caption, exact: true });
  }

  edit(win, name) {
    return win.getByRole('textbox', { name, exact: true });
  }

  button(win, name) {
    return win.getByRole('button', { name, exact: true });
  }

  // Opens the product window with a click on the main button, as far as its edit's focus.
  async openProduct() {
    await this.click(this.button(this.main, GET));
    await this.product.waitFor();
    await this.focusedIs('textbox', PRODUCT_EDIT, 'the product edit has the focus');
  }

  // Types name over the focused product edit's text and confirms with the mouse: the main
  // window's edit shows it.
  async confirmTyped(name) {
    await this.page.keyboard.press('Control+A');
    await this.page.keyboard.type(name);
    await this.click(this.button(this.product, DONE));
    await this.product.waitFor({ state: 'detached' });
    assert.equal(await this.edit(this.main, MAIN_EDIT).inputValue(), name);
  }

  // The captions of the window elements in the page, shown or not, in document order.
  async windowsInPage() {
    return this.page.evaluate(() => [...document.querySelectorAll('[role=dialog],[role=alertdialog]')]
      .map((w) => document.getElementById(w.getAttribute('aria-labelledby'))?.textContent ?? '?'));
  }

  // A press of the mouse where a person would aim at the element: its middle, or, when another
  // window lies over that, the middle of a part that is not covered.
  async click(locator, cover, { ifUncovered = false } = {}) {
    const box = await locator.boundingBox();
    assert.ok(box, 'nothing to click: the element is not shown');
    let x = box.x + box.width / 2;
    let y = box.y + box.height / 2;
    const over = cover && await cover.boundingBox();
    if (over) {
      const inside = (px, py) => px >= over.x && px <= over.x + over.width && py >= over.y && py <= over.y + over.height;
      const free = [];
      for (let i = 1; i < 10; i++) for (let j = 1; j < 10; j++) {
        const px = box.x + box.width * i / 10;
        const py = box.y + box.height * j / 10;
        if (!inside(px, py)) free.push([px, py]);
      }
      if (!free.length && ifUncovered) return false;
      assert.ok(free.length, 'the element is wholly covered by the other window');
      [x, y] = free[Math.floor(free.length / 2)];
    }
    await this.page.mouse.click(x, y);
    return true;
  }

  // What a screen reader announces as focused: the deepest focused node of the tree.
  async focused() {
    let found = null;
    for (const n of walk(await axTree(this.page))) if (n.focused && n.role !== 'RootWebArea') found = n;
    return found && { role: found.role, name: found.name, value: found.value };
  }

  async focusedIs(role, name, why) {
    await eventually(async () => {
      const f = await this.focused();
      assert.deepEqual(f && { role: f.role, name: f.name }, { role, name }, why);
    });
  }

  // Before checking that input changed nothing: two frames and a little more, time enough
  // for the program to have taken everything sent before from its queue.
  async settled() {
    await this.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 50)))));
  }

  async inert(win, expected, why) {
    await eventually(async () => assert.equal(await win.evaluate((w) => w.inert), expected, why));
  }

  async noProblems() {
    // Give late warnings (an unhandled rejection, a deferred error) a moment to arrive.
    await this.page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
    assert.deepEqual(this.problems, [], 'the page reported problems');
  }

  // Notes, on the main edit itself, the state of the product window at each write of its text,
  // so that a test can tell whether the name arrived while the product window was still shown.
  async watchMainEdit() {
    await this.edit(this.main, MAIN_EDIT).evaluate((input) => {
      const own = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');
      window.mainEditWrites = [];
      Object.defineProperty(input, 'value', {
        configurable: true,
        get() { return own.get.call(this); },
        set(v) {
          const product = [...document.querySelectorAll('[role=dialog]')]
            .find((w) => document.getElementById(w.getAttribute('aria-labelledby'))?.textContent === 'FrmProduct');
          window.mainEditWrites.push({ value: v, productShown: !!product && product.checkVisibility() });
          own.set.call(this, v);
        },
      });
    });
  }

  async mainEditWrites() {
    return this.page.evaluate(() => window.mainEditWrites);
  }
}

// Runs body on a fresh tab of its own; fails on whatever the page reported meanwhile.
async function withApp(body, contextOptions = {}) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, ...contextOptions });
  try {
    const app = await App.open(context);
    await body(app);
    await app.noProblems();
  } finally {
    await context.close();
  }
}

// --- the steps of a scenario

class Scenario {
  constructor(app) {
    this.app = app;
    this.page = app.page;
  }

  async start() {
    const { app, page } = this;
    assert.equal(await page.title(), MAIN);
    await checkIcon(page);
    assert.deepEqual(await app.windowsInPage(), [MAIN], 'only the main window at start');
    assert.equal(await app.main.evaluate((w) => w.inert), false);
    const memo = app.main.locator('textarea');
    assert.equal(await memo.inputValue(), MEMO);
    await eventually(async () => {
      const focus = await app.focused();
      assert.deepEqual(focus && [focus.role, focus.value], ['textbox', MEMO], 'the memo has the focus at start');
    });
    // Typed at once, the marker lands in the memo and nowhere else.
    await page.keyboard.type(MARKER);
    assert.equal((await memo.inputValue()).split(MARKER).length - 1, 1, 'the marker did not reach the memo');
    assert.equal(await app.edit(app.main, MAIN_EDIT).inputValue(), FIRST_TEXT);
  }

  async open(how) {
    const { app, page } = this;
    if (how === 'click') await app.click(app.button(app.main, GET));
    else {
      await app.focusedIs('button', GET, 'Space needs the focus on the main button');
      await page.keyboard.press(how === 'space' ? 'Space' : how);
    }
    await app.product.waitFor();
    await app.focusedIs('textbox', PRODUCT_EDIT, 'the product edit has the focus');
    assert.deepEqual(await app.windowsInPage(), [MAIN, PRODUCT]);
    assert.equal(await app.product.getAttribute('aria-modal'), 'true');
    await app.inert(app.main, true, 'the main window is inert while the product window shows');
    await app.inert(app.product, false, 'the product window takes input');
    // The tab stands for the main window's taskbar button: the product window changes neither.
    assert.equal(await page.title(), MAIN);
    await checkIcon(page);
    await app.watchMainEdit();
  }

  async selected(text) {
    const { app } = this;
    await app.focusedIs('textbox', PRODUCT_EDIT, 'the product edit has the focus');
    const edit = app.edit(app.product, PRODUCT_EDIT);
    await eventually(async () => assert.deepEqual(await edit.evaluate((e) => [e.value, e.selectionStart, e.selectionEnd]),
      [text, 0, text.length], 'the product edit holds the text, wholly selected'));
  }

  async keys(...keys) {
    for (const key of keys) await this.page.keyboard.press(key);
    await this.app.settled();
  }

  async type(text) {
    await this.page.keyboard.type(text);
  }

  async text(text) {
    const { app } = this;
    assert.equal(await app.edit(app.product, PRODUCT_EDIT).inputValue(), text);
    assert.deepEqual(await app.windowsInPage(), [MAIN, PRODUCT], 'the product window is still there');
  }

  async confirm(how) {
    const { app, page } = this;
    const name = await app.edit(app.product, PRODUCT_EDIT).inputValue();
    if (how === 'mouse') await app.click(app.button(app.product, DONE));
    else {
      await page.keyboard.press('Tab');
      await app.focusedIs('button', DONE, 'Tab from the product edit goes to the button');
      await page.keyboard.press(how === 'space' ? 'Space' : 'Enter');
    }
    await this.productGone();
    assert.deepEqual(await app.mainEditWrites(), [{ value: name, productShown: true }],
      'the name is written into the main edit once, while the product window is still shown');
  }

  async close(how) {
    assert.equal(how, 'close box');
    const { app } = this;
    await app.click(app.button(app.product, 'Close'));
    await this.productGone();
    assert.deepEqual(await app.mainEditWrites(), [], 'closing the product window passes nothing');
  }

  async productGone() {
    const { app } = this;
    await app.product.waitFor({ state: 'detached' });
    assert.deepEqual(await app.windowsInPage(), [MAIN], 'the product window is removed from the page');
    await app.inert(app.main, false, 'the main window takes input again');
    await app.focusedIs('button', GET, 'the focus is back on the main button');
  }

  async main(text) {
    const { app } = this;
    assert.equal(await app.edit(app.main, MAIN_EDIT).inputValue(), text);
    const node = [...walk(await axTree(this.page))].find((n) => n.role === 'textbox' && n.name === MAIN_EDIT);
    assert.equal(node?.value ?? '', text, 'a screen reader reads the name from the main edit');
  }

  async end(how) {
    assert.equal(how, 'close box');
    const { app, page } = this;
    await app.click(app.button(app.main, 'Close'));
    await page.getByRole('status').filter({ hasText: 'ProductDemo has ended.' }).waitFor();
    assert.deepEqual(await app.windowsInPage(), [], 'every window is gone at the end');
    await page.getByRole('button', { name: 'Start again', exact: true }).waitFor();
  }
}

async function runScenario(steps) {
  await withApp(async (app) => {
    const scenario = new Scenario(app);
    for (const [number, [action, ...args]] of steps.entries()) {
      try {
        await scenario[action](...args);
      } catch (failure) {
        // what follows a failed step would only fail after it
        failure.message = `step ${number + 1} (${[action, ...args.map((a) => JSON.stringify(a))].join(' ')}): ${failure.message}`;
        throw failure;
      }
    }
  });
}

// The tab's icon is MAINICON: the page links it, and what it links is that image.
async function checkIcon(page) {
  const href = await page.evaluate(() => {
    const links = [...document.querySelectorAll('link[rel~=icon]')];
    return links.length === 1 ? links[0].href : `${links.length} icon links`;
  });
  assert.match(href, /\/MAINICON-32\.png$/, 'the page links MAINICON as its icon');
  const served = await page.request.get(href);
  assert.equal(served.status(), 200, `the icon ${href} is not served`);
  assert.ok(Buffer.compare(await served.body(), icon) === 0, `${href} is not res/icon/MAINICON-32.png`);
}

describe('scenarios', { concurrency: 4 }, () => {
  for (const [name, steps] of Object.entries(SCENARIOS)) test(name, () => runScenario(steps));
});

// --- what a browser adds

describe('the page', { concurrency: 4 }, () => {
  test('windows and controls sit at their stored places and sizes', () => withApp(async (app) => {
    const { page } = app;
    const check = async (caption) => {
      const win = app.window(caption);
      const client = win.locator('.pd-client');
      assert.equal(await client.count(), 1, `${caption} has one client area`);
      const c = await client.boundingBox();
      assert.deepEqual([c.width, c.height], LAYOUT[caption].client, `${caption}'s client size`);
      assert.equal(await win.locator('.pd-titlebar').count(), 1, `${caption} has a title bar`);
      assert.equal(await win.locator('.pd-titlebar').getByText(caption, { exact: true }).count(), 1);
      for (const [role, name, stored] of LAYOUT[caption].controls) {
        const control = role === 'label'
          ? client.getByText(name, { exact: true })
          : role === 'textbox' && name === MEMO ? client.locator('textarea')
            : client.getByRole(role, { name, exact: true });
        const b = await control.boundingBox();
        assert.ok(b, `${caption}: no ${role} ${name}`);
        const at = [b.x - c.x, b.y - c.y, b.width, b.height].slice(0, stored.length).map((v) => Math.round(v));
        assert.deepEqual(at, stored, `${caption}: ${role} ${JSON.stringify(name.slice(0, 20))}`);
      }
    };
    await check(MAIN);
    await app.openProduct();
    await check(PRODUCT);
    // The product window lies in front of the main one.
    const front = await page.evaluate(() => {
      const [m, p] = [...document.querySelectorAll('[role=dialog]')].map((w) => w.getBoundingClientRect());
      const x = Math.max(m.left, p.left) + 2;
      const y = Math.max(m.top, p.top) + 2;
      if (x > Math.min(m.right, p.right) || y > Math.min(m.bottom, p.bottom)) return 'apart';
      // An inert element is passed over by hit-testing: make the main window hit-testable for
      // this one synchronous look, which no event of the page can see.
      const main = document.querySelectorAll('[role=dialog]')[0];
      main.inert = false;
      const hit = document.elementFromPoint(x, y);
      main.inert = true;
      return hit?.closest('[role=dialog]') === main ? 'main' : 'product';
    });
    assert.notEqual(front, 'main', 'the product window is behind the main window');
  }));

  test('a screen reader sees the windows, the named edits, the memo and the modality', () => withApp(async (app) => {
    const summary = (tree) => [...walk(tree)]
      .filter((n) => ['dialog', 'alertdialog', 'textbox', 'button'].includes(n.role))
      .map((n) => [n.role, n.name, n.role === 'textbox' ? n.value ?? '' : undefined, n.modal || undefined]
        .filter((v) => v !== undefined));
    const sorted = (rows) => rows.map((r) => JSON.stringify(r)).sort();
    assert.deepEqual(sorted(summary(await axTree(app.page))), sorted([
      ['dialog', MAIN],
      ['button', 'Close'],
      ['textbox', '', MEMO],
      ['button', GET],
      ['textbox', MAIN_EDIT, FIRST_TEXT],
    ]));
    await app.openProduct();
    // A modal window: the main window and everything in it are gone from what is read out.
    assert.deepEqual(sorted(summary(await axTree(app.page))), sorted([
      ['dialog', PRODUCT, true],
      ['button', 'Close'],
      ['textbox', PRODUCT_EDIT, OFFERED_NAME],
      ['button', DONE],
    ]));
    await app.click(app.button(app.product, 'Close'));
    await app.product.waitFor({ state: 'detached' });
    await eventually(async () => assert.deepEqual(sorted(summary(await axTree(app.page)).map((n) => n.slice(0, 2))),
      sorted([['dialog', MAIN], ['button', 'Close'], ['textbox', ''], ['button', GET], ['textbox', MAIN_EDIT]])));
  }));

  test('Tab and Shift+Tab go round the active window and wrap', () => withApp(async (app) => {
    const { page } = app;
    const round = async (key, count) => {
      const seen = [];
      const now = async () => {
        const f = await app.focused();
        return f ? `${f.role} ${f.role === 'textbox' && !f.name ? 'memo' : f.name}` : 'nothing';
      };
      for (let i = 0; i < count; i++) {
        const before = await now();
        await page.keyboard.press(key);
        let after = before;
        await eventually(async () => assert.notEqual(after = await now(), before)).catch(() => {});
        seen.push(after);
      }
      return seen;
    };
    const memo = 'textbox memo';
    const get = `button ${GET}`;
    const edit = `textbox ${MAIN_EDIT}`;
    assert.deepEqual(await round('Tab', 4), [get, edit, memo, get]);
    assert.deepEqual(await round('Shift+Tab', 4), [memo, edit, get, memo]);
    // Tabbed into, an edit selects its whole text.
    await round('Shift+Tab', 1);
    assert.deepEqual(await app.edit(app.main, MAIN_EDIT).evaluate((e) => [e.selectionStart, e.selectionEnd]),
      [0, FIRST_TEXT.length]);
    await round('Tab', 2);
    await page.keyboard.press('Space');
    await app.product.waitFor();
    const pEdit = `textbox ${PRODUCT_EDIT}`;
    const done = `button ${DONE}`;
    assert.deepEqual(await round('Tab', 3), [done, pEdit, done]);
    assert.deepEqual(await round('Shift+Tab', 3), [pEdit, done, pEdit]);
    await app.click(app.edit(app.product, PRODUCT_EDIT));
    await page.keyboard.press('End');
    await page.keyboard.type('x');
    await round('Tab', 2);
    assert.deepEqual(await app.edit(app.product, PRODUCT_EDIT).evaluate((e) => [e.value, e.selectionStart, e.selectionEnd]),
      [OFFERED_NAME + 'x', 0, OFFERED_NAME.length + 1], 'tabbed into, the product edit selects its whole text');
  }));

  test('while the product window shows, the main window takes no click, key or focus', () => withApp(async (app) => {
    const { page } = app;
    await app.openProduct();
    await app.watchMainEdit();
    const memo = app.main.locator('textarea');
    const mainState = () => Promise.all([memo.inputValue(), app.edit(app.main, MAIN_EDIT).inputValue()]);
    const before = await mainState();
    const inMain = () => page.evaluate(() => {
      const main = document.querySelectorAll('[role=dialog]')[0];
      return main.contains(document.activeElement);
    });
    // The button, the edit, the memo, the title bar and the close box of the main window, each
    // clicked where the product window does not cover it (where the window system put it, it
    // may hide some of them wholly), then typed at.
    const targets = [app.button(app.main, GET), app.edit(app.main, MAIN_EDIT), memo,
      app.main.locator('.pd-titlebar'), app.button(app.main, 'Close')];
    let clicked = 0;
    for (const target of targets) {
      if (!await app.click(target, app.product, { ifUncovered: true })) continue;
      clicked++;
      await page.keyboard.type('zz');
      await page.keyboard.press('Enter');
      await page.keyboard.press('Space');
      await app.settled();
      assert.equal(await inMain(), false, 'the focus went into the main window');
      assert.deepEqual(await app.windowsInPage(), [MAIN, PRODUCT], 'a click in the main window opened or closed a window');
    }
    assert.ok(clicked >= 3, `the product window covers all but ${clicked} of the main window's parts`);
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press('Tab');
      await app.settled();
      assert.equal(await inMain(), false, 'Tab went into the main window');
    }
    assert.deepEqual(await mainState(), before, 'the main window took keys');
    assert.deepEqual(await app.mainEditWrites(), []);
    // The product window still works as before.
    await app.click(app.edit(app.product, PRODUCT_EDIT));
    await app.confirmTyped('仍然可用');
  }));

  test('once the page took the focus, a click on either window brings the product window back', () => withApp(async (app) => {
    const { page } = app;
    await app.openProduct();
    // A press on the page beside the windows, as a person switches to something else.
    const away = async () => {
      const { width, height } = page.viewportSize();
      const boxes = await Promise.all([app.main, app.product].map((w) => w.boundingBox()));
      const beside = ([x, y]) => boxes.every((b) => x < b.x || x > b.x + b.width || y < b.y || y > b.y + b.height);
      const spot = [[width - 5, height - 5], [5, height - 5], [width - 5, 5]].find(beside);
      assert.ok(spot, 'the windows cover the whole page');
      await page.mouse.click(...spot);
      await eventually(async () => assert.equal(await page.evaluate(() => document.activeElement === document.body), true,
        'the press beside the windows took the focus'));
    };
    const backInTheEdit = async (why) => {
      await app.focusedIs('textbox', PRODUCT_EDIT, why);
      const centre = await app.product.boundingBox();
      assert.equal(await page.evaluate(([x, y]) => document.elementFromPoint(x, y).closest('[role=dialog]')
        ?.getAttribute('aria-modal'), [centre.x + centre.width / 2, centre.y + centre.height / 2]), 'true',
      'the product window is in front');
    };
    await away();
    const client = await app.product.locator('.pd-client').boundingBox();
    await page.mouse.click(client.x + 4, client.y + 4);  // where no control is
    await backInTheEdit('a click on the product window gives its edit the focus back');
    await away();
    await app.click(app.main.locator('.pd-client'), app.product);
    await backInTheEdit('a click on the blocked main window brings the product window back');
    await app.confirmTyped('回来');
  }));

  test('closing the main window ends the program, and Start again starts it afresh', () => withApp(async (app) => {
    const { page } = app;
    const scenario = new Scenario(app);
    await scenario.open('click');
    await scenario.confirm('mouse');
    await scenario.end('close box');
    const status = page.getByRole('status');
    assert.equal((await status.textContent()).trim(), 'ProductDemo has ended.');
    // Nothing of the program is left to reach: no window, control or focus in it.
    assert.equal(await page.locator('input, textarea, .pd-titlebar, .pd-client').count(), 0);
    const again = page.getByRole('button', { name: 'Start again', exact: true });
    await Promise.all([page.waitForEvent('load'), app.click(again)]);
    await app.firstWindow();
    await scenario.start();
    await scenario.main(FIRST_TEXT);
  }));

  test('two tabs are two independent instances', () => withApp(async (first) => {
    const second = await App.open(first.page.context());
    try {
      await first.page.bringToFront();
      await first.openProduct();
      await first.page.keyboard.type('第一');
      // The other tab is not held by the first one's modal window.
      await second.page.bringToFront();
      assert.deepEqual(await second.windowsInPage(), [MAIN]);
      await second.inert(second.main, false, 'the other tab is held by the first one\'s modal window');
      await second.openProduct();
      await second.page.keyboard.type('第二');
      await second.click(second.button(second.product, DONE));
      await second.product.waitFor({ state: 'detached' });
      assert.equal(await second.edit(second.main, MAIN_EDIT).inputValue(), '第二');
      assert.equal(await first.edit(first.product, PRODUCT_EDIT).inputValue(), '第一');
      await first.page.bringToFront();
      await first.click(first.button(first.product, DONE));
      await first.product.waitFor({ state: 'detached' });
      assert.equal(await first.edit(first.main, MAIN_EDIT).inputValue(), '第一');
      // Ending one leaves the other running.
      await new Scenario(second).end('close box');
      await first.openProduct();
      await second.noProblems();
    } finally {
      await second.page.close();
    }
  }));
});

// --- what must hold

describe('checks', () => {
  test('after 40 requests no window, DOM node, listener or JavaScript heap is left behind', () => withApp(async (app) => {
    const { page } = app;
    const request = async (i) => {
      await app.openProduct();
      if (i % 2) await app.click(app.button(app.product, DONE));
      else await app.click(app.button(app.product, 'Close'));
      await app.product.waitFor({ state: 'detached' });
    };
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const measure = async () => {
      for (let i = 0; i < 3; i++) await cdp.send('HeapProfiler.collectGarbage');
      const { metrics } = await cdp.send('Performance.getMetrics');
      const m = Object.fromEntries(metrics.map(({ name, value }) => [name, value]));
      return {
        windows: (await app.windowsInPage()).length,
        elements: await page.evaluate(() => document.getElementsByTagName('*').length),
        nodes: m.Nodes, listeners: m.JSEventListeners, heap: m.JSHeapUsedSize,
      };
    };
    // The first requests warm up what is made once (compiled code, caches).
    for (let i = 0; i < 4; i++) await request(i);
    const warm = await measure();
    for (let i = 0; i < 40; i++) await request(i);
    const later = await measure();
    console.log(`after warm-up: ${JSON.stringify(warm)}\nafter 40 more requests: ${JSON.stringify(later)}`);
    assert.equal(later.windows, 1);
    assert.equal(later.elements, warm.elements, 'elements left in the page');
    // A product window is a dozen nodes and a few listeners: one left per request would be
    // 400 nodes, 80 listeners and far more than 200 KB here.
    assert.ok(later.nodes - warm.nodes < 40, `DOM nodes grew by ${later.nodes - warm.nodes}`);
    assert.ok(later.listeners - warm.listeners < 20, `event listeners grew by ${later.listeners - warm.listeners}`);
    assert.ok(later.heap - warm.heap < 200 * 1024, `the JavaScript heap grew by ${later.heap - warm.heap} bytes`);
    await cdp.detach();
  }));

  test('100,000 characters of mixed text arrive unchanged', () => withApp(async (app) => {
    const { page } = app;
    const pieces = ['Lathe ', '数控车床', '😀', '👩‍🔧', '🇨🇳', '𠀀𪚥𰻞', 'שלום', 'مرحبا', '\t', 'é', 'ñ', 'ก้', '‮abc‬',
      'Ω', '\u00a0', '  ', '«»', '\u200b', '"\'<&>'];
    const chars = [];
    for (let i = 0; chars.length < 100000; i++) chars.push(...pieces[(i * 7 + (i >> 3)) % pieces.length]);
    const text = chars.slice(0, 100000).join('');
    await app.openProduct();
    await page.keyboard.insertText(text);
    const edit = app.edit(app.product, PRODUCT_EDIT);
    assert.ok((await edit.inputValue()) === text, 'the pasted text is not what the product edit holds');
    await app.click(app.button(app.product, DONE));
    await app.product.waitFor({ state: 'detached' });
    const arrived = await app.edit(app.main, MAIN_EDIT).inputValue();
    if (arrived !== text) {
      let at = 0;
      while (arrived[at] === text[at]) at++;
      assert.fail(`the main edit holds ${arrived.length} code units, ${text.length} were sent; ` +
        `they differ from code unit ${at} on: ${JSON.stringify(arrived.slice(at, at + 12))}`);
    }
    const node = [...walk(await axTree(page))].find((n) => n.role === 'textbox' && n.name === MAIN_EDIT);
    assert.ok(node?.value === text, 'a screen reader does not read the same text from the main edit');
  }));
});
