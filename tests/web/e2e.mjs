// The web program, served as any static site and used the way a person uses it: real mouse and
// keyboard input in a real browser engine, windows and controls found by role and accessible
// name, as a screen reader finds them.
//
//   node tests/web/e2e.mjs [--engine chromium|firefox|webkit] --site build-web/site [--site MORE_ROOT]
//                          [--icon res/icon/MAINICON-32.png] [node:test options, e.g. --test-name-pattern=confirm]
//
// The table of scenarios that the desktop programs run too (tests/e2e/scenarios.json), then what
// a browser adds: the accessibility tree, tab order, modality, the end of the program, two tabs,
// no leak over 40 requests, and 100,000 characters of mixed text. Every test fails on any script
// error, console error or warning, failed request or HTTP error. Each engine is driven through
// its module in drivers/ (see drivers/README.md); where an engine cannot do a step, the test is
// skipped with the reason. Exit code 77 when the engine is not installed.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { browserAndSite, engineAndOptions, walk } from './lib.mjs';
import {
  DONE, ENDED, FIRST_TEXT, GET, MAIN, MAIN_EDIT, MEMO, OFFERED_NAME, PRODUCT, PRODUCT_EDIT, WORDS, eventually,
} from './program.mjs';

const HERE = path.dirname(new URL(import.meta.url).pathname);
const { driver, options } = await engineAndOptions({
  site: { type: 'string', multiple: true, default: [path.join(HERE, '../../build-web/site')] },
  icon: { type: 'string', default: path.join(HERE, '../../res/icon/MAINICON-32.png') },
});

// The title bar's boxes, named in the page's language.
const { maximize: MAXIMIZE, close: CLOSE } = WORDS['zh-Hans'];
const MARKER = 'Q';  // typed into whatever has the focus at start; the memo's text has none

// The scenarios and what the page does where a desktop step cannot apply.
const TABLE = JSON.parse(readFileSync(path.join(HERE, '../e2e/scenarios.json'), 'utf8'));
const INSTEAD = TABLE.instead.web;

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

const shared = browserAndSite(driver, options.site);

const icon = readFileSync(options.icon);

// The test skips, saying why, where the engine cannot do what it needs.
const unless = (what) => (driver.cannot[what] ? { skip: `${options.engine}: ${driver.cannot[what]}` } : {});

// --- the page and what it says

// Finds the program's parts in the page's DOM, for reading their state (what the page shows is
// checked through the engine's accessibility in App.find and App.focusedIs).
const PD = `{
  windows() { return [...document.querySelectorAll('[role=dialog],[role=alertdialog]')]; },
  caption(w) { return document.getElementById(w.getAttribute('aria-labelledby'))?.textContent ?? '?'; },
  win(caption) { return this.windows().find((w) => this.caption(w) === caption) ?? null; },
  edit(caption, label) {
    return [...(this.win(caption)?.querySelectorAll('input') ?? [])]
      .find((e) => document.getElementById(e.getAttribute('aria-labelledby'))?.textContent === label) ?? null;
  },
  memo() { return this.win('${MAIN}')?.querySelector('textarea') ?? null; },
  box(e) { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; },
}`;

// One tab of the program, freshly loaded, whose problems the driver records.
class App {
  constructor(page) {
    this.page = page;
  }

  static async open(options) {
    const app = new App(await shared.browser.newPage(options));
    await app.load();
    return app;
  }

  async load() {
    await this.page.goto(shared.site.url);
    await this.firstWindow();
  }

  async firstWindow() {
    await eventually(async () => assert.ok(await this.page.evaluate(
      () => performance.getEntriesByName('first-window').length > 0), 'no window came up'), 15000);
  }

  // fn(pd, ...args) in the page, with PD's finders as pd.
  dom(fn, ...args) {
    return this.page.evaluate(`(...args) => (${fn})(${PD}, ...args)`, ...args);
  }

  // The one element that the engine's accessibility finds by role and name, in the window
  // with caption `within` if given.
  async find(role, name, within) {
    const found = await this.page.locate(role, name, within && ['dialog', within]);
    assert.equal(found.length, 1, `${found.length} ${role}s named ${JSON.stringify(name)}${within ? ` in ${within}` : ''}`);
    return found[0];
  }

  // A press of the mouse where a person would aim at the element: its middle, or, when the box
  // `cover` lies over that, the middle of a part that is not covered.
  async clickAt(box, cover, { ifUncovered = false } = {}) {
    let x = box.x + box.width / 2;
    let y = box.y + box.height / 2;
    if (cover) {
      const inside = (px, py) => px >= cover.x && px <= cover.x + cover.width && py >= cover.y && py <= cover.y + cover.height;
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
    await this.page.click(x, y);
    return true;
  }

  async click(role, name, within) {
    await this.clickAt(await this.find(role, name, within));
  }

  // What a screen reader announces as focused, where the engine gives its tree (Chromium): the
  // deepest focused node. Elsewhere the focused element among those that the engine's
  // accessibility finds by role (and name).
  async focused(role, name) {
    if (this.page.axTree) {
      let found = null;
      for (const n of walk(await this.page.axTree())) if (n.focused && n.role !== 'RootWebArea') found = n;
      return found && { role: found.role, name: found.name, value: found.value };
    }
    const hit = (await this.page.locate(role, name)).find((e) => e.focused);
    return hit ? { role, name: name ?? '?', value: hit.value }
      : { role: '?', name: await this.dom((pd) => document.activeElement?.outerHTML.slice(0, 80) ?? 'nothing') };
  }

  // name undefined: any; value, if given, what the focused control holds.
  async focusedIs(role, name, why, value) {
    await eventually(async () => {
      const f = await this.focused(role, name);
      const seen = f && { role: f.role, name: name === undefined ? undefined : f.name, value: value === undefined ? undefined : f.value };
      assert.deepEqual(seen, { role, name, value }, why);
    });
  }

  // Opens the product window with a click on the main button, as far as its edit's focus.
  async openProduct() {
    await this.click('button', GET, MAIN);
    await this.productShown();
  }

  async productShown() {
    await eventually(async () => assert.deepEqual(await this.windowsInPage(), [MAIN, PRODUCT]));
    await this.focusedIs('textbox', PRODUCT_EDIT, 'the product edit has the focus');
  }

  // The captions of the window elements in the page, shown or not, in document order.
  windowsInPage() {
    return this.dom((pd) => pd.windows().map((w) => pd.caption(w)));
  }

  editValue(caption, label) {
    return this.dom((pd, c, l) => pd.edit(c, l)?.value ?? null, caption, label);
  }

  // Before checking that input changed nothing: two frames and a little more, time enough
  // for the program to have taken everything sent before from its queue.
  async settled() {
    await this.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 50)))));
  }

  async inert(caption, expected, why) {
    await eventually(async () => assert.equal(await this.dom((pd, c) => pd.win(c)?.inert, caption), expected, why));
  }

  async noProblems() {
    // Give late warnings (an unhandled rejection, a deferred error) a moment to arrive.
    await new Promise((r) => setTimeout(r, 50));
    assert.deepEqual(await this.page.problems(), [], 'the page reported problems');
  }

  // Notes, on the main edit itself, the state of the product window at each write of its text,
  // so that a test can tell whether the name arrived while the product window was still shown.
  async watchMainEdit() {
    await this.dom((pd, main, label, product) => {
      const input = pd.edit(main, label);
      const own = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');
      window.mainEditWrites = [];
      Object.defineProperty(input, 'value', {
        configurable: true,
        get() { return own.get.call(this); },
        set(v) {
          const shown = pd.win(product);
          window.mainEditWrites.push({ value: v, productShown: !!shown && shown.checkVisibility() });
          own.set.call(this, v);
        },
      });
    }, MAIN, MAIN_EDIT, PRODUCT);
  }

  mainEditWrites() {
    return this.page.evaluate(() => window.mainEditWrites);
  }

  close() {
    return this.page.close();
  }
}

// Runs body on a fresh tab of its own; fails on whatever the page reported meanwhile.
async function withApp(body, pageOptions = {}) {
  const app = await App.open({ width: 1024, height: 768, ...pageOptions });
  try {
    await body(app);
    await app.noProblems();
  } finally {
    await app.close();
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
    assert.equal(await page.evaluate(() => document.title), MAIN);
    await checkIcon(app);
    assert.deepEqual(await app.windowsInPage(), [MAIN], 'only the main window at start');
    assert.equal(await app.dom((pd, c) => pd.win(c).inert, MAIN), false);
    assert.equal(await app.dom((pd) => pd.memo().value), MEMO);
    await app.focusedIs('textbox', undefined, 'the memo has the focus at start', MEMO);
    // Typed at once, the marker lands in the memo and nowhere else.
    await page.type(MARKER);
    await eventually(async () => assert.equal((await app.dom((pd) => pd.memo().value)).split(MARKER).length - 1, 1,
      'the marker did not reach the memo'));
    assert.equal(await app.editValue(MAIN, MAIN_EDIT), FIRST_TEXT);
  }

  async open(how) {
    const { app, page } = this;
    if (how === 'click') await app.click('button', GET, MAIN);
    else {
      await app.focusedIs('button', GET, 'Space needs the focus on the main button');
      await page.press(how === 'space' ? 'Space' : how);
    }
    await app.productShown();
    assert.equal(await app.dom((pd, c) => pd.win(c).getAttribute('aria-modal'), PRODUCT), 'true');
    await app.inert(MAIN, true, 'the main window is inert while the product window shows');
    await app.inert(PRODUCT, false, 'the product window takes input');
    // The tab stands for the main window's taskbar button: the product window changes neither.
    assert.equal(await page.evaluate(() => document.title), MAIN);
    await checkIcon(app);
    await app.watchMainEdit();
  }

  // Keys go to the product window: the focus is in it and nothing else in the page takes input.
  async active() {
    const { app } = this;
    await eventually(async () => assert.deepEqual(await app.dom((pd, c) => pd.windows()
      .map((w) => [pd.caption(w), w.inert, w.contains(document.activeElement)])),
    [[MAIN, true, false], [PRODUCT, false, true]], 'the product window is not the active one'));
  }

  async selected(text) {
    const { app } = this;
    await app.focusedIs('textbox', PRODUCT_EDIT, 'the product edit has the focus');
    await eventually(async () => assert.deepEqual(
      await app.dom((pd, c, l) => { const e = pd.edit(c, l); return [e.value, e.selectionStart, e.selectionEnd]; }, PRODUCT, PRODUCT_EDIT),
      [text, 0, text.length], 'the product edit holds the text, wholly selected'));
  }

  async keys(...keys) {
    for (const key of keys) await this.page.press(key);
    await this.app.settled();
  }

  async type(text) {
    await this.page.type(text);
  }

  async text(text) {
    const { app } = this;
    await eventually(async () => assert.equal(await app.editValue(PRODUCT, PRODUCT_EDIT), text));
    assert.deepEqual(await app.windowsInPage(), [MAIN, PRODUCT], 'the product window is still there');
  }

  async confirm(how) {
    const { app, page } = this;
    const name = await app.editValue(PRODUCT, PRODUCT_EDIT);
    if (how === 'mouse') await app.click('button', DONE, PRODUCT);
    else {
      await page.press('Tab');
      await app.focusedIs('button', DONE, 'Tab from the product edit goes to the button');
      await page.press(how === 'space' ? 'Space' : 'Enter');
    }
    await this.productGone();
    assert.deepEqual(await app.mainEditWrites(), [{ value: name, productShown: true }],
      'the name is written into the main edit once, while the product window is still shown');
  }

  async close(how) {
    assert.equal(how, 'close box');
    const { app } = this;
    await app.click('button', CLOSE, PRODUCT);
    await this.productGone();
    assert.deepEqual(await app.mainEditWrites(), [], 'closing the product window passes nothing');
  }

  async productGone() {
    const { app } = this;
    await eventually(async () => assert.deepEqual(await app.windowsInPage(), [MAIN], 'the product window is removed from the page'));
    await app.inert(MAIN, false, 'the main window takes input again');
    await app.focusedIs('button', GET, 'the focus is back on the main button');
  }

  // A press on the page beside the windows, as a person turns to something else: the page
  // takes the focus and no window of the program is active.
  async away() {
    const { app, page } = this;
    const spot = await app.dom((pd) => {
      const boxes = pd.windows().map((w) => w.getBoundingClientRect());
      const { clientWidth: width, clientHeight: height } = document.documentElement;
      const beside = ([x, y]) => boxes.every((b) => x < b.left || x > b.right || y < b.top || y > b.bottom);
      return [[width - 5, height - 5], [5, height - 5], [width - 5, 5]].find(beside) ?? null;
    });
    assert.ok(spot, 'the windows cover the whole page');
    await page.click(...spot);
    await eventually(async () => assert.equal(await page.evaluate(() => document.activeElement === document.body), true,
      'the press beside the windows took the focus'));
  }

  // A click where no control is, on the product window or on the blocked main window: the
  // product window is in front again with the focus in its edit.
  async back(where) {
    const { app, page } = this;
    const [client, cover] = await app.dom((pd, c, o) => [pd.win(c).querySelector('.pd-client'), o && pd.win(o)]
      .map((e) => e && (({ x, y, width, height }) => ({ x, y, width, height }))(e.getBoundingClientRect())),
    where === 'product' ? PRODUCT : MAIN, where === 'product' ? null : PRODUCT);
    if (where === 'product') await page.click(client.x + 4, client.y + 4);
    else await app.clickAt(client, cover);
    await app.focusedIs('textbox', PRODUCT_EDIT, `a click on the ${where} window gives the product edit the focus back`);
    assert.equal(await page.evaluate(() => {
      const box = [...document.querySelectorAll('[role=dialog]')].find((w) => w.getAttribute('aria-modal') === 'true')
        ?.getBoundingClientRect();
      return box ? document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)
        ?.closest('[role=dialog]')?.getAttribute('aria-modal') ?? null : 'no modal window';
    }), 'true', 'the product window is in front');
  }

  async main(text) {
    const { app } = this;
    assert.equal(await app.editValue(MAIN, MAIN_EDIT), text);
    await mainEditRead(app, text);
  }

  async end(how) {
    assert.equal(how, 'close box');
    const { app } = this;
    await app.click('button', CLOSE, MAIN);
    await eventually(async () => assert.equal(await app.dom(() => document.querySelector('[role=status]')?.textContent),
      ENDED['zh-Hans'].status));
    assert.deepEqual(await app.windowsInPage(), [], 'every window is gone at the end');
    await eventually(() => app.find('button', ENDED['zh-Hans'].again));
    // The screen in the page's language, and the tab says that the program has ended.
    assert.deepEqual(await app.dom(() => [document.querySelector('.pd-ended').lang, document.title]),
                     ['zh-Hans', ENDED['zh-Hans'].title]);
  }
}

// A screen reader reads text from the main edit: from Chromium's tree, elsewhere from the edit
// that the engine's accessibility finds by the label's name.
async function mainEditRead(app, text) {
  if (app.page.axTree) {
    const node = [...walk(await app.page.axTree())].find((n) => n.role === 'textbox' && n.name === MAIN_EDIT);
    assert.ok((node?.value ?? '') === text, 'a screen reader does not read the name from the main edit');
  } else {
    assert.ok((await app.find('textbox', MAIN_EDIT, MAIN)).value === text, 'the edit named by its label does not hold the name');
  }
}

// A step of the table as the page runs it: the step itself, or what the page does instead.
function forThePage([action, ...args]) {
  const instead = INSTEAD.steps[[action, ...args].join(' ')];
  return instead ? { step: instead, note: INSTEAD.why } : { step: [action, ...args] };
}

async function runScenario(t, steps) {
  await withApp(async (app) => {
    const scenario = new Scenario(app);
    for (const [number, original] of steps.entries()) {
      const { step: [action, ...args], note } = forThePage(original);
      if (note) t.diagnostic(`step ${number + 1} (${original.join(' ')}) runs as ${action} ${args.join(' ')}: ${note}`);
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
async function checkIcon(app) {
  const href = await app.page.evaluate(() => {
    const links = [...document.querySelectorAll('link[rel~=icon]')];
    return links.length === 1 ? links[0].href : `${links.length} icon links`;
  });
  assert.match(href, /\/MAINICON-32\.png$/, 'the page links MAINICON as its icon');
  const served = await fetch(href);
  assert.equal(served.status, 200, `the icon ${href} is not served`);
  assert.ok(Buffer.compare(Buffer.from(await served.arrayBuffer()), icon) === 0, `${href} is not res/icon/MAINICON-32.png`);
}

describe(`scenarios in ${options.engine}`, { concurrency: 4 }, () => {
  for (const [name, steps] of Object.entries(TABLE.scenarios)) test(name, (t) => runScenario(t, steps));
});

// --- what a browser adds

describe(`the page in ${options.engine}`, { concurrency: 4 }, () => {
  test('windows and controls sit at their stored places and sizes', () => withApp(async (app) => {
    const check = async (caption) => {
      const parts = await app.dom((pd, c) => {
        const win = pd.win(c);
        const clients = win.querySelectorAll('.pd-client');
        const bars = win.querySelectorAll('.pd-titlebar');
        return {
          clients: clients.length, client: clients.length && pd.box(clients[0]), bars: bars.length,
          caption: bars.length && [...bars[0].querySelectorAll('*')].filter((e) => e.textContent === c).length,
          labels: [...clients[0].querySelectorAll('*')].filter((e) => !e.children.length && !e.matches('input, textarea, button'))
            .map((l) => [l.textContent, pd.box(l)]),
          memo: win.querySelector('textarea') && pd.box(win.querySelector('textarea')),
        };
      }, caption);
      assert.equal(parts.clients, 1, `${caption} has one client area`);
      const c = parts.client;
      assert.deepEqual([c.width, c.height], LAYOUT[caption].client, `${caption}'s client size`);
      assert.equal(parts.bars, 1, `${caption} has a title bar`);
      assert.equal(parts.caption, 1, `${caption}'s title bar shows its caption`);
      for (const [role, name, stored] of LAYOUT[caption].controls) {
        const b = role === 'label' ? parts.labels.find(([text]) => text === name)?.[1]
          : name === MEMO ? parts.memo : await app.find(role, name, caption);
        assert.ok(b, `${caption}: no ${role} ${name}`);
        const at = [b.x - c.x, b.y - c.y, b.width, b.height].slice(0, stored.length).map((v) => Math.round(v));
        assert.deepEqual(at, stored, `${caption}: ${role} ${JSON.stringify(name.slice(0, 20))}`);
      }
    };
    await check(MAIN);
    await app.openProduct();
    await check(PRODUCT);
    // The product window lies in front of the main one.
    const front = await app.page.evaluate(() => {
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
    // What is read out, as rows [role, name, value of a textbox, modal]: in Chromium its whole
    // tree; elsewhere each role's elements as the engine's accessibility finds them, each
    // named row looked up by its name.
    const ROLES = ['dialog', 'alertdialog', 'textbox', 'button'];
    const sorted = (rows) => rows.map((r) => JSON.stringify(r)).sort();
    const readOut = async (expected) => {
      if (app.page.axTree) {
        return sorted([...walk(await app.page.axTree())].filter((n) => ROLES.includes(n.role))
          .map((n) => [n.role, n.name, n.role === 'textbox' ? n.value ?? '' : undefined, n.modal || undefined]
            .filter((v) => v !== undefined)));
      }
      const rows = [];
      const same = (a, b) => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
      const row = (role, name, e) => [role, name, ...role === 'textbox' ? [e.value ?? ''] : []];
      for (const role of ROLES) {
        const named = [];
        for (const name of new Set(expected.filter((r) => r[0] === role && r[1] !== '').map((r) => r[1]))) {
          for (const e of await app.page.locate(role, name)) named.push([name, e]);
        }
        // the others of the role (the memo, or what should not be there), as nameless rows
        const others = (await app.page.locate(role)).filter((e) => !named.some(([, n]) => same(n, e)));
        rows.push(...named.map(([name, e]) => row(role, name, e)), ...others.map((e) => row(role, '', e)));
      }
      // Modality is not part of what a role query tells: the DOM's aria-modal stands in for it.
      const modal = await app.dom((pd) => pd.windows().filter((w) => w.getAttribute('aria-modal') === 'true').map((w) => pd.caption(w)));
      return sorted(rows.map((r) => (r[0] === 'dialog' && modal.includes(r[1]) ? [...r, true] : r)));
    };
    const mainRows = [
      ['dialog', MAIN],
      ['button', MAXIMIZE],
      ['button', CLOSE],
      ['textbox', '', MEMO],
      ['button', GET],
      ['textbox', MAIN_EDIT, FIRST_TEXT],
    ];
    assert.deepEqual(await readOut(mainRows), sorted(mainRows));
    await app.openProduct();
    // A modal window: the main window and everything in it are gone from what is read out.
    const productRows = [
      ['dialog', PRODUCT, true],
      ['button', MAXIMIZE],
      ['button', CLOSE],
      ['textbox', PRODUCT_EDIT, OFFERED_NAME],
      ['button', DONE],
    ];
    if (driver.cannot.tree) {
      // the engine's per-element roles still see the background: it is inert in the DOM
      await app.inert(MAIN, true, 'the main window is not inert behind the modal window');
      for (const [role, name, value] of productRows.slice(1)) {
        const e = await app.find(role, name, PRODUCT);
        if (value !== undefined) assert.equal(e.value, value);
      }
    } else {
      assert.deepEqual(await readOut(productRows), sorted(productRows));
    }
    await app.click('button', CLOSE, PRODUCT);
    await eventually(async () => assert.deepEqual(await app.windowsInPage(), [MAIN]));
    const afterRows = [['dialog', MAIN], ['button', MAXIMIZE], ['button', CLOSE], ['textbox', ''], ['button', GET], ['textbox', MAIN_EDIT]];
    await eventually(async () => assert.deepEqual(sorted((await readOut(mainRows)).map((r) => JSON.parse(r).slice(0, 2))),
      sorted(afterRows)));
  }));

  test('Tab and Shift+Tab go round the active window and wrap', () => withApp(async (app) => {
    const { page } = app;
    const memo = ['textbox', undefined, MEMO];
    const get = ['button', GET];
    const edit = ['textbox', MAIN_EDIT];
    const round = async (key, expected) => {
      for (const [i, [role, name, value]] of expected.entries()) {
        await page.press(key);
        await app.focusedIs(role, name, `${key} number ${i + 1} goes to the ${name ?? 'memo'}`, value);
      }
    };
    await round('Tab', [get, edit, memo, get]);
    await round('Shift+Tab', [memo, edit, get, memo]);
    // Tabbed into, an edit selects its whole text.
    await round('Shift+Tab', [edit]);
    assert.deepEqual(await app.dom((pd, c, l) => { const e = pd.edit(c, l); return [e.selectionStart, e.selectionEnd]; }, MAIN, MAIN_EDIT),
      [0, FIRST_TEXT.length]);
    await round('Tab', [memo, get]);
    await page.press('Space');
    await app.productShown();
    const pEdit = ['textbox', PRODUCT_EDIT];
    const done = ['button', DONE];
    await round('Tab', [done, pEdit, done]);
    await round('Shift+Tab', [pEdit, done, pEdit]);
    await app.click('textbox', PRODUCT_EDIT, PRODUCT);
    await page.press('End');
    await page.type('x');
    await round('Tab', [done, pEdit]);
    await eventually(async () => assert.deepEqual(
      await app.dom((pd, c, l) => { const e = pd.edit(c, l); return [e.value, e.selectionStart, e.selectionEnd]; }, PRODUCT, PRODUCT_EDIT),
      [OFFERED_NAME + 'x', 0, OFFERED_NAME.length + 1], 'tabbed into, the product edit selects its whole text'));
  }));

  test('while the product window shows, the main window takes no click, key or focus', () => withApp(async (app) => {
    const { page } = app;
    await app.openProduct();
    await app.watchMainEdit();
    const mainState = () => app.dom((pd, c, l) => [pd.memo().value, pd.edit(c, l).value], MAIN, MAIN_EDIT);
    const before = await mainState();
    const inMain = () => app.dom((pd, c) => pd.win(c).contains(document.activeElement), MAIN);
    // The button, the edit, the memo, the title bar and the close box of the main window, each
    // clicked where the product window does not cover it (where the window system put it, it
    // may hide some of them wholly), then typed at. An inert window is out of the accessibility
    // tree, so they are found in the DOM.
    const { targets, cover } = await app.dom((pd, c, l, p, g) => {
      const main = pd.win(c);
      return {
        targets: [[...main.querySelectorAll('.pd-client button')].find((b) => b.textContent === g), pd.edit(c, l), pd.memo(),
          main.querySelector('.pd-titlebar'), main.querySelector('.pd-titlebar button')].map((e) => pd.box(e)),
        cover: pd.box(pd.win(p)),
      };
    }, MAIN, MAIN_EDIT, PRODUCT, GET);
    let clicked = 0;
    for (const target of targets) {
      if (!await app.clickAt(target, cover, { ifUncovered: true })) continue;
      clicked++;
      await page.type('zz');
      await page.press('Enter');
      await page.press('Space');
      await app.settled();
      assert.equal(await inMain(), false, 'the focus went into the main window');
      assert.deepEqual(await app.windowsInPage(), [MAIN, PRODUCT], 'a click in the main window opened or closed a window');
    }
    assert.ok(clicked >= 3, `the product window covers all but ${clicked} of the main window's parts`);
    for (let i = 0; i < 4; i++) {
      await page.press('Tab');
      await app.settled();
      assert.equal(await inMain(), false, 'Tab went into the main window');
    }
    assert.deepEqual(await mainState(), before, 'the main window took keys');
    assert.deepEqual(await app.mainEditWrites(), []);
    // The product window still works as before.
    await app.click('textbox', PRODUCT_EDIT, PRODUCT);
    await page.press('Control+A');
    await page.type('仍然可用');
    await app.click('button', DONE, PRODUCT);
    await eventually(async () => assert.deepEqual(await app.windowsInPage(), [MAIN]));
    assert.equal(await app.editValue(MAIN, MAIN_EDIT), '仍然可用');
  }));

  test('closing the main window ends the program, and starting it again starts it afresh', () => withApp(async (app) => {
    const scenario = new Scenario(app);
    await scenario.open('click');
    await scenario.confirm('mouse');
    await scenario.end('close box');
    // Nothing of the program is left to reach: no window, control or focus in it.
    assert.equal(await app.dom(() => document.querySelectorAll('input, textarea, .pd-titlebar, .pd-client').length), 0);
    await app.page.evaluate(() => { window.beforeStartAgain = true; });
    await app.click('button', ENDED['zh-Hans'].again);
    await eventually(async () => assert.equal(await app.page.evaluate(() => window.beforeStartAgain ?? false), false,
      'Start again did not load the page afresh'), 15000);
    await app.firstWindow();
    await scenario.start();
    await scenario.main(FIRST_TEXT);
  }));

  test('on a phone (360 by 740 px, 3 device pixels each) a whole request works by touch alone', unless('phone'), () => withApp(async (app) => {
    const { page } = app;
    assert.deepEqual(await page.evaluate(() => [innerWidth, innerHeight, devicePixelRatio]), [360, 740, 3]);
    await page.evaluate(() => {
      window.pointerTypes = [];
      addEventListener('pointerdown', (e) => window.pointerTypes.push(e.pointerType), true);
    });
    const tap = async (role, name, within) => {
      const b = await app.find(role, name, within);
      await page.tap(b.x + b.width / 2, b.y + b.height / 2);
    };
    await tap('button', GET, MAIN);
    await app.productShown();
    // what a phone's on-screen keyboard sends: the text at once, over the selected name
    await page.insertText('触屏车床');
    await tap('button', DONE, PRODUCT);
    await eventually(async () => assert.deepEqual(await app.windowsInPage(), [MAIN]));
    assert.equal(await app.editValue(MAIN, MAIN_EDIT), '触屏车床');
    assert.deepEqual([...new Set(await page.evaluate(() => window.pointerTypes))], ['touch'], 'not touched alone');
  }, { width: 360, height: 740, touch: true, scale: 3 }));

  test('two tabs are two independent instances', () => withApp(async (first) => {
    const second = new App(await first.page.openTab());
    try {
      await second.load();
      await first.page.bringToFront();
      await first.openProduct();
      await first.page.type('第一');
      // The other tab is not held by the first one's modal window.
      await second.page.bringToFront();
      assert.deepEqual(await second.windowsInPage(), [MAIN]);
      await second.inert(MAIN, false, 'the other tab is held by the first one\'s modal window');
      await second.openProduct();
      await second.page.type('第二');
      await second.click('button', DONE, PRODUCT);
      await eventually(async () => assert.deepEqual(await second.windowsInPage(), [MAIN]));
      assert.equal(await second.editValue(MAIN, MAIN_EDIT), '第二');
      assert.equal(await first.editValue(PRODUCT, PRODUCT_EDIT), '第一');
      await first.page.bringToFront();
      await first.click('button', DONE, PRODUCT);
      await eventually(async () => assert.deepEqual(await first.windowsInPage(), [MAIN]));
      assert.equal(await first.editValue(MAIN, MAIN_EDIT), '第一');
      // Ending one leaves the other running.
      await new Scenario(second).end('close box');
      await first.openProduct();
      await second.noProblems();
    } finally {
      await second.close();
    }
  }));
});

// --- what must hold

describe(`checks in ${options.engine}`, () => {
  // A product window is a dozen nodes and a few listeners: one left per request would be 400
  // nodes, 80 listeners and far more than 200 KB here.
  test('after 40 requests no window or element is left behind, nor DOM node, listener or heap where the engine counts them', () => withApp(async (app) => {
    const request = async (i) => {
      await app.openProduct();
      await app.click('button', i % 2 ? DONE : CLOSE, PRODUCT);
      await eventually(async () => assert.deepEqual(await app.windowsInPage(), [MAIN]));
    };
    const measure = async () => ({
      windows: (await app.windowsInPage()).length,
      elements: await app.page.evaluate(() => document.getElementsByTagName('*').length),
      ...await app.page.metrics?.(),
    });
    // The first requests warm up what is made once (compiled code, caches).
    for (let i = 0; i < 4; i++) await request(i);
    const warm = await measure();
    for (let i = 0; i < 40; i++) await request(i);
    const later = await measure();
    console.log(`after warm-up: ${JSON.stringify(warm)}\nafter 40 more requests: ${JSON.stringify(later)}`);
    assert.equal(later.windows, 1);
    assert.equal(later.elements, warm.elements, 'elements left in the page');
    if (!app.page.metrics) return;
    assert.ok(later.nodes - warm.nodes < 40, `DOM nodes grew by ${later.nodes - warm.nodes}`);
    assert.ok(later.listeners - warm.listeners < 20, `event listeners grew by ${later.listeners - warm.listeners}`);
    assert.ok(later.heap - warm.heap < 200 * 1024, `the JavaScript heap grew by ${later.heap - warm.heap} bytes`);
  }));
  if (driver.cannot.heap) test('after 40 requests no DOM node, listener or JavaScript heap is left behind', unless('heap'), () => {});

  test('100,000 characters of mixed text arrive unchanged', () => withApp(async (app) => {
    const { page } = app;
    const pieces = ['Lathe ', '数控车床', '😀', '👩‍🔧', '🇨🇳', '𠀀𪚥𰻞', 'שלום', 'مرحبا', '\t', 'é', 'ñ', 'ก้', '‮abc‬',
      'Ω', '\u00a0', '  ', '«»', '\u200b', '"\'<&>'];
    const chars = [];
    for (let i = 0; chars.length < 100000; i++) chars.push(...pieces[(i * 7 + (i >> 3)) % pieces.length]);
    const text = chars.slice(0, 100000).join('');
    await app.openProduct();
    await page.insertText(text);
    assert.ok((await app.editValue(PRODUCT, PRODUCT_EDIT)) === text, 'the pasted text is not what the product edit holds');
    await app.click('button', DONE, PRODUCT);
    await eventually(async () => assert.deepEqual(await app.windowsInPage(), [MAIN]));
    const arrived = await app.editValue(MAIN, MAIN_EDIT);
    if (arrived !== text) {
      let at = 0;
      while (arrived[at] === text[at]) at++;
      assert.fail(`the main edit holds ${arrived.length} code units, ${text.length} were sent; ` +
        `they differ from code unit ${at} on: ${JSON.stringify(arrived.slice(at, at + 12))}`);
    }
    await mainEditRead(app, text);
  }));
});
