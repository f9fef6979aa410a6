// The web program's windows as a window manager keeps them, used through real input in the
// system's Chromium: moving by the title bar and sizing by the border with the mouse and by
// touch, maximising and restoring, staying inside the page, a phone's screen, the window menu
// from the keyboard, the title bar's names in the page's language, and forced colours.
//
//   node tests/web/windows.mjs --site build-web/site [node:test options]
//
// Every test fails on any script error, console error or warning, failed request or HTTP error.
// Exit code 77 when Chromium is not installed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { CHROMIUM, SKIP, axTree, haveChromium, launch, serve, walk } from './lib.mjs';
import { DONE, GET, MAIN, MAIN_EDIT, OFFERED_NAME, PRODUCT, PRODUCT_EDIT, WORDS, eventually, recordProblems } from './program.mjs';

const HERE = path.dirname(new URL(import.meta.url).pathname);
const { values: options } = parseArgs({
  options: { site: { type: 'string', default: path.join(HERE, '../../build-web/site') } },
  strict: false,
});
if (!haveChromium()) {
  console.log(`SKIP: no Chromium at ${CHROMIUM} (apt-get install chromium)`);
  process.exit(SKIP);
}

const ZH = WORDS['zh-Hans'];
const EN = WORDS.en;
const STEP = 10;  // the arrow keys' step when moving or sizing from the window menu
const MIN_CLIENT_WIDTH = 112;
const PHONE = { viewport: { width: 360, height: 740 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

let browser;
let site;
let englishSite;

before(async () => {
  const root = path.resolve(options.site);
  site = await serve([root]);
  // The same site on a page in English: only the page's language differs.
  const english = mkdtempSync(path.join(tmpdir(), 'pd-en-'));
  const page = readFileSync(path.join(root, 'index.html'), 'utf8');
  assert.match(page, /<html lang="zh-Hans">/);
  writeFileSync(path.join(english, 'index.html'), page.replace('<html lang="zh-Hans">', '<html lang="en">'));
  englishSite = await serve([english, root]);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await site?.close();
  await englishSite?.close();
});

const round = (box) => Object.fromEntries(Object.entries(box).map(([k, v]) => [k, Math.round(v)]));

// One freshly loaded tab of the program and what it reported.
class Page {
  constructor(page) {
    this.page = page;
    this.problems = recordProblems(page);
    this.main = this.window(MAIN);
    this.product = this.window(PRODUCT);
  }

  window(caption) {
    return this.page.getByRole('dialog', { name: caption, exact: true });
  }

  button(win, name) {
    return win.getByRole('button', { name, exact: true });
  }

  // The window's box, its client area's box, and a control's place in the client area.
  async geometry(win) {
    return win.evaluate((w) => {
      const box = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
      const client = w.querySelector('.pd-client');
      const c = box(client);
      const controls = [...client.children].map((e) => { const b = box(e); return [b.x - c.x, b.y - c.y, b.width, b.height]; });
      return { window: box(w), client: c, controls };
    }).then((g) => ({ window: round(g.window), client: round(g.client), controls: g.controls.map((b) => b.map(Math.round)) }));
  }

  async pageSize() {
    return this.page.evaluate(() => ({
      width: document.documentElement.clientWidth, height: document.documentElement.clientHeight,
      scrollWidth: document.documentElement.scrollWidth,
    }));
  }

  async middle(locator) {
    const b = await locator.boundingBox();
    assert.ok(b, 'nothing to aim at: the element is not shown');
    return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
  }

  // A point of the title bar away from its buttons.
  async barPoint(win) {
    const b = await win.locator('.pd-titlebar').boundingBox();
    return { x: b.x + 30, y: b.y + b.height / 2 };
  }

  async drag(from, dx, dy) {
    const { mouse } = this.page;
    await mouse.move(from.x, from.y);
    await mouse.down();
    await mouse.move(from.x + dx / 2, from.y + dy / 2, { steps: 3 });
    await mouse.move(from.x + dx, from.y + dy, { steps: 3 });
    await mouse.up();
  }

  // A finger on the screen, moved by dx, dy and lifted: touch events as the screen sends them.
  async touchDrag(from, dx, dy) {
    const cdp = await this.page.context().newCDPSession(this.page);
    try {
      const touch = (type, x, y) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }] });
      await touch('touchStart', from.x, from.y);
      for (let i = 1; i <= 5; i++) await touch('touchMove', from.x + dx * i / 5, from.y + dy * i / 5);
      await touch('touchEnd');
    } finally {
      await cdp.detach();
    }
  }

  async tap(locator) {
    const at = await this.middle(locator);
    await this.page.touchscreen.tap(at.x, at.y);
  }

  // The corner or edge grip of a window, as a point just inside the window's border.
  async edgePoint(win, edge) {
    const w = (await this.geometry(win)).window;
    const x = edge.includes('e') ? w.x + w.width - 2 : edge.includes('w') ? w.x + 1 : w.x + w.width / 2;
    const y = edge.includes('s') ? w.y + w.height - 2 : edge.includes('n') ? w.y + 1 : w.y + w.height / 2;
    return { x, y };
  }

  // What a screen reader announces as focused: the deepest focused node of the tree.
  async focused() {
    let found = null;
    for (const n of walk(await axTree(this.page))) if (n.focused && n.role !== 'RootWebArea') found = n;
    return found && { role: found.role, name: found.name };
  }

  // The window menu as a screen reader reads it: its name and its items, each [name, enabled].
  async menu() {
    const tree = [...walk(await axTree(this.page))];
    const menu = tree.find((n) => n.role === 'menu');
    if (!menu) return null;
    return { name: menu.name, items: [...walk(menu)].filter((n) => n.role === 'menuitem').map((n) => [n.name, !n.disabled]) };
  }

  async ended() {
    await this.page.getByRole('status').filter({ hasText: 'ProductDemo has ended.' }).waitFor();
    assert.equal(await this.page.locator('.pd-window').count(), 0, 'every window is gone at the end');
  }

  async noProblems() {
    await this.page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
    assert.deepEqual(this.problems, [], 'the page reported problems');
  }
}

async function withPage(body, contextOptions = {}, url = site.url) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, ...contextOptions });
  try {
    const app = new Page(await context.newPage());
    await app.page.goto(url);
    await app.main.waitFor();
    await body(app);
    await app.noProblems();
  } finally {
    await context.close();
  }
}

const inside = (box, page) => box.x >= 0 && box.y >= 0 && box.x + box.width <= page.width && box.y + box.height <= page.height;

describe('by mouse', { concurrency: 4 }, () => {
  test('the title bar moves the window, never out of the page', () => withPage(async (app) => {
    const before = await app.geometry(app.main);
    await app.drag(await app.barPoint(app.main), 120, 60);
    const moved = await app.geometry(app.main);
    assert.deepEqual([moved.window.x, moved.window.y], [before.window.x + 120, before.window.y + 60]);
    assert.deepEqual(moved.controls, before.controls, 'the controls moved inside the window');
    const page = await app.pageSize();
    for (const [dx, dy, expected] of [[-2000, -2000, [0, 0]],
      [3000, 3000, [page.width - before.window.width, page.height - before.window.height]]]) {
      await app.drag(await app.barPoint(app.main), dx, dy);
      const w = (await app.geometry(app.main)).window;
      assert.deepEqual([w.x, w.y], expected, `dragged by ${dx}, ${dy}: the window left the page`);
    }
    // A press on the title bar is no click on a control: the focus stays in the memo.
    assert.deepEqual(await app.focused(), { role: 'textbox', name: '' });
  }));

  test('the border sizes the window; the controls keep their places', () => withPage(async (app) => {
    const before = await app.geometry(app.main);
    await app.drag(await app.edgePoint(app.main, 'se'), 80, 50);
    let g = await app.geometry(app.main);
    assert.deepEqual([g.client.width, g.client.height], [before.client.width + 80, before.client.height + 50]);
    assert.deepEqual([g.window.x, g.window.y], [before.window.x, before.window.y]);
    assert.deepEqual(g.controls, before.controls, 'the controls stay anchored to the top-left corner');
    // The left edge moves the window's left side; the right side stays.
    await app.drag(await app.edgePoint(app.main, 'w'), 30, 0);
    g = await app.geometry(app.main);
    assert.deepEqual([g.window.x, g.window.x + g.window.width], [before.window.x + 30, before.window.x + before.window.width + 80]);
    // No smaller than the least width, and not past the page's edges.
    await app.drag(await app.edgePoint(app.main, 'e'), -1000, 0);
    assert.equal((await app.geometry(app.main)).client.width, MIN_CLIENT_WIDTH);
    await app.drag(await app.edgePoint(app.main, 'n'), 0, -1000);
    await app.drag(await app.edgePoint(app.main, 's'), 0, 3000);
    const page = await app.pageSize();
    g = await app.geometry(app.main);
    assert.deepEqual([g.window.y, g.window.y + g.window.height], [0, page.height]);
    assert.deepEqual(g.controls, before.controls);
  }));

  test('the maximise box and a double click fill the page and restore', () => withPage(async (app) => {
    const { page } = app;
    const size = await app.pageSize();
    const normal = await app.geometry(app.main);
    const isMaximized = async () => {
      const g = await app.geometry(app.main);
      assert.deepEqual(g.window, { x: 0, y: 0, width: size.width, height: size.height }, 'the window fills the page');
      assert.deepEqual(g.controls, normal.controls, 'the controls keep their places');
    };
    await page.mouse.click(...Object.values(await app.middle(app.button(app.main, ZH.maximize))));
    await isMaximized();
    // Maximised, it does not move.
    await app.drag(await app.barPoint(app.main), 100, 100);
    await isMaximized();
    await page.mouse.click(...Object.values(await app.middle(app.button(app.main, ZH.restore))));
    assert.deepEqual(await app.geometry(app.main), normal);
    await app.button(app.main, ZH.maximize).waitFor();
    let bar = await app.barPoint(app.main);
    await page.mouse.dblclick(bar.x, bar.y);
    await isMaximized();
    bar = await app.barPoint(app.main);
    await page.mouse.dblclick(bar.x, bar.y);
    assert.deepEqual(await app.geometry(app.main), normal);
    bar = await app.barPoint(app.main);
    // Two single clicks far apart in time are no double click.
    await page.mouse.click(bar.x, bar.y);
    await new Promise((r) => setTimeout(r, 600));
    await page.mouse.click(bar.x, bar.y);
    assert.deepEqual(await app.geometry(app.main), normal);
  }));

  test('a smaller page keeps every title bar inside it', () => withPage(async (app) => {
    const { page } = app;
    await page.mouse.click(...Object.values(await app.middle(app.button(app.main, GET))));
    await app.product.waitFor();
    await app.drag(await app.barPoint(app.product), 600, 300);
    await page.setViewportSize({ width: 400, height: 500 });
    await eventually(async () => {
      const size = await app.pageSize();
      for (const win of [app.main, app.product]) assert.ok(inside((await app.geometry(win)).window, size));
      assert.equal(size.scrollWidth, size.width, 'the page scrolls sideways');
    });
  }));
});

describe('on a phone, by touch', { concurrency: 4 }, () => {
  test('at 360x740 every window is inside the page, and a whole request works by touch', () => withPage(async (app) => {
    const size = await app.pageSize();
    assert.deepEqual([size.width, size.height], [360, 740]);
    assert.ok(inside((await app.geometry(app.main)).window, size), 'the main window runs off the page');
    await app.tap(app.button(app.main, GET));
    await app.product.waitFor();
    const product = (await app.geometry(app.product)).window;
    assert.ok(inside(product, size), `the product window runs off the page: ${JSON.stringify(product)}`);
    assert.ok(inside(await app.button(app.product, ZH.close).boundingBox(), size), 'the close box is off the page');
    assert.equal((await app.pageSize()).scrollWidth, 360, 'the page scrolls sideways');
    // The finger moves the window by its title bar, within the page.
    await app.touchDrag(await app.barPoint(app.product), -30, 120);
    const moved = (await app.geometry(app.product)).window;
    assert.deepEqual([moved.x, moved.y], [Math.max(0, product.x - 30), product.y + 120]);
    // and sizes it by the corner.
    await app.touchDrag(await app.edgePoint(app.product, 'se'), -40, 30);
    const sized = await app.geometry(app.product);
    assert.deepEqual([sized.window.width, sized.window.height], [moved.width - 40, moved.height + 30]);
    // A double tap fills the page; another gives the window back.
    let bar = await app.barPoint(app.product);
    await app.page.touchscreen.tap(bar.x, bar.y);
    await app.page.touchscreen.tap(bar.x, bar.y);
    await eventually(async () => assert.deepEqual((await app.geometry(app.product)).window, { x: 0, y: 0, width: 360, height: 740 }));
    bar = await app.barPoint(app.product);
    await app.page.touchscreen.tap(bar.x, bar.y);
    await app.page.touchscreen.tap(bar.x, bar.y);
    await eventually(async () => assert.deepEqual((await app.geometry(app.product)).window, sized.window));
    await app.tap(app.button(app.product, DONE));
    await app.product.waitFor({ state: 'detached' });
    assert.equal(await app.main.getByRole('textbox', { name: MAIN_EDIT, exact: true }).inputValue(), OFFERED_NAME);
    await app.tap(app.button(app.main, ZH.close));
    await app.ended();
  }, PHONE));

  test('on a page smaller than a window its title bar stays reachable, and maximising brings the close box', () => withPage(async (app) => {
    const size = await app.pageSize();
    const main = (await app.geometry(app.main)).window;
    assert.deepEqual([main.x, main.y], [0, 0], 'the window sits at the page\'s corner');
    const caption = await app.main.locator('.pd-titlebar').getByText(MAIN, { exact: true }).boundingBox();
    assert.ok(inside(caption, size), 'the caption is off the page');
    assert.ok(!inside(await app.button(app.main, ZH.close).boundingBox(), size), 'this page is meant to be narrower than the window');
    const bar = await app.barPoint(app.main);
    await app.page.touchscreen.tap(bar.x, bar.y);
    await app.page.touchscreen.tap(bar.x, bar.y);
    await eventually(async () => assert.ok(inside(await app.button(app.main, ZH.close).boundingBox(), size)));
    await app.tap(app.button(app.main, ZH.close));
    await app.ended();
  }, { ...PHONE, viewport: { width: 240, height: 320 } }));
});

describe('by keyboard', { concurrency: 4 }, () => {
  test('Alt+Space opens the window menu; Move and Size follow the arrows, Enter keeps, Esc takes back', () => withPage(async (app) => {
    const { page } = app;
    const memo = app.main.locator('textarea');
    await eventually(async () => assert.deepEqual(await app.focused(), { role: 'textbox', name: '' }));
    const normal = await app.geometry(app.main);
    await page.keyboard.press('Alt+Space');
    assert.deepEqual(await app.menu(), {
      name: MAIN,
      items: [[ZH.restore, false], [ZH.move, true], [ZH.size, true], [ZH.maximize, true], [ZH.close, true]],
    });
    assert.deepEqual(await app.focused(), { role: 'menuitem', name: ZH.move });
    assert.equal(await page.getByRole('menu', { name: MAIN }).getByRole('menuitem', { name: ZH.close }).count(), 1);
    // Esc closes it and gives the focus back; typing goes where it went before.
    await page.keyboard.press('Escape');
    assert.equal(await app.menu(), null);
    await page.keyboard.type('Q');
    assert.ok((await memo.inputValue()).endsWith('Q'), 'the typed key did not reach the memo');

    const at = async () => { const w = (await app.geometry(app.main)).window; return [w.x, w.y, w.width, w.height]; };
    const w0 = normal.window;
    await page.keyboard.press('Alt+Space');
    await page.keyboard.press('Enter');  // Move
    for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowDown', 'ArrowDown']) await page.keyboard.press(key);
    assert.deepEqual(await at(), [w0.x + 3 * STEP, w0.y + 2 * STEP, w0.width, w0.height]);
    await page.keyboard.press('Escape');
    assert.deepEqual(await at(), [w0.x, w0.y, w0.width, w0.height], 'Esc takes the move back');
    await page.keyboard.press('Alt+Space');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');  // Size
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    assert.deepEqual(await at(), [w0.x, w0.y, w0.width + STEP, w0.height + 2 * STEP]);
    assert.deepEqual((await app.geometry(app.main)).controls, normal.controls);
    // The arrows are the memo's again.
    await page.keyboard.press('ArrowLeft');
    assert.deepEqual(await at(), [w0.x, w0.y, w0.width + STEP, w0.height + 2 * STEP]);
    // Alt+Minus opens the same menu; the access key X maximises, and then Restore is offered.
    await page.keyboard.press('Alt+Minus');
    await page.keyboard.press('x');
    const size = await app.pageSize();
    assert.deepEqual(await at(), [0, 0, size.width, size.height]);
    await page.keyboard.press('Alt+Space');
    assert.deepEqual((await app.menu()).items,
      [[ZH.restore, true], [ZH.move, false], [ZH.size, false], [ZH.maximize, false], [ZH.close, true]]);
    assert.deepEqual(await app.focused(), { role: 'menuitem', name: ZH.restore });
    await page.keyboard.press('Enter');
    assert.deepEqual(await at(), [w0.x, w0.y, w0.width + STEP, w0.height + 2 * STEP]);
    assert.deepEqual(await app.focused(), { role: 'textbox', name: '' });
  }));

  test('the menu\'s Close closes the product window as its close box does, and ends the program on the main one', () => withPage(async (app) => {
    const { page } = app;
    const mainEdit = app.main.getByRole('textbox', { name: MAIN_EDIT, exact: true });
    await page.keyboard.press('Tab');
    await page.keyboard.press('Space');
    await app.product.waitFor();
    await eventually(async () => assert.deepEqual(await app.focused(), { role: 'textbox', name: PRODUCT_EDIT }));
    await page.keyboard.type('不要这个');
    // The main window is held by the modal one: the keys open the product window's menu.
    await page.keyboard.press('Alt+Space');
    assert.equal((await app.menu()).name, PRODUCT);
    await page.keyboard.press('End');
    assert.deepEqual(await app.focused(), { role: 'menuitem', name: ZH.close });
    await page.keyboard.press('Enter');
    await app.product.waitFor({ state: 'detached' });
    assert.equal(await mainEdit.inputValue(), 'edtProduct', 'closing the product window passed a name');
    await eventually(async () => assert.deepEqual(await app.focused(), { role: 'button', name: GET }));
    // Tab still goes round the window's own controls only, never to the title bar's buttons.
    const seen = [];
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press('Tab');
      await new Promise((r) => setTimeout(r, 50));
      seen.push(await app.focused());
    }
    assert.deepEqual(seen.map((f) => f.role), ['textbox', 'textbox', 'button']);
    await page.keyboard.press('Alt+Space');
    await page.keyboard.press('c');
    await app.ended();
  }));
});

describe('names and colours', { concurrency: 4 }, () => {
  test('on an English page the title bar and the menu speak English', () => withPage(async (app) => {
    const { page } = app;
    await app.button(app.main, EN.close).waitFor();
    await page.mouse.click(...Object.values(await app.middle(app.button(app.main, EN.maximize))));
    await app.button(app.main, EN.restore).waitFor();
    await page.keyboard.press('Alt+Space');
    assert.deepEqual((await app.menu()).items.map(([name]) => name), [EN.restore, EN.move, EN.size, EN.maximize, EN.close]);
  }, {}, englishSite.url));

  test('in forced colours the active title bar differs from the inactive one, and no text disappears', () => withPage(async (app) => {
    const { page } = app;
    await page.emulateMedia({ forcedColors: 'active' });
    await page.mouse.click(...Object.values(await app.middle(app.button(app.main, GET))));
    await app.product.waitFor();
    await app.drag(await app.barPoint(app.product), 400, 0);  // both title bars in sight
    const colours = (win) => win.locator('.pd-titlebar').evaluate((bar) => {
      const style = getComputedStyle(bar);
      const caption = getComputedStyle(bar.querySelector('.pd-caption'));
      return { background: style.backgroundColor, caption: caption.color };
    });
    const active = await colours(app.product);
    const inactive = await colours(app.main);
    assert.notEqual(active.background, inactive.background, 'the active title bar looks like the inactive one');
    for (const c of [active, inactive]) assert.notEqual(c.caption, c.background, 'a caption is drawn in its background\'s colour');
    // The menu's focused item shows where the focus is.
    await page.keyboard.press('Alt+Space');
    const item = await page.getByRole('menuitem', { name: ZH.move }).evaluate((e) => {
      const s = getComputedStyle(e);
      const menu = getComputedStyle(e.parentElement);
      return { focused: document.activeElement === e, outline: s.outlineStyle, background: s.backgroundColor, menu: menu.backgroundColor, color: s.color };
    });
    assert.ok(item.focused);
    assert.ok(item.outline !== 'none' || item.background !== item.menu, 'the focused item looks like the others');
    assert.notEqual(item.color, item.background);
  }));
});
