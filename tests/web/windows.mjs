// The web program's windows as a window manager keeps them, used through real input in one
// browser engine (tests/web/drivers/): moving by the title bar and sizing by the border with the
// mouse and by touch, maximising and restoring, staying inside the page, a phone's screen, the
// window menu from the keyboard, the title bar's names in the page's language, and forced
// colours.
//
//   node tests/web/windows.mjs --site build-web/site [--engine chromium|firefox|webkit]
//                              [node:test options]
//
// Every test fails on any script error, console error or warning, failed request or HTTP error.
// A test that needs what the engine cannot do skips and says why. Exit code 77 when the engine
// is not installed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { contrast, engineAndOptions, serve } from './lib.mjs';
import { DONE, ENDED, GET, MAIN, MAIN_EDIT, OFFERED_NAME, PRODUCT, PRODUCT_EDIT, WORDS, eventually } from './program.mjs';

const HERE = path.dirname(new URL(import.meta.url).pathname);
const { driver, options } = await engineAndOptions({
  site: { type: 'string', default: path.join(HERE, '../../build-web/site') },
});

const ZH = WORDS['zh-Hans'];
const EN = WORDS.en;
const STEP = 10;  // the arrow keys' step when moving or sizing from the window menu
const MIN_CLIENT_WIDTH = 112;
const PHONE = { width: 360, height: 740, scale: 3, touch: true };
const MENU = ['restore', 'move', 'size', 'maximize', 'close'];

let browser;
let site;
let englishSite;

before(async () => {
  const root = path.resolve(options.site);
  site = await serve([root], { inject: driver.inject });
  // The same site on a page in English: only the page's language differs.
  const english = mkdtempSync(path.join(tmpdir(), 'pd-en-'));
  const page = readFileSync(path.join(root, 'index.html'), 'utf8');
  assert.match(page, /<html lang="zh-Hans">/);
  writeFileSync(path.join(english, 'index.html'), page.replace('<html lang="zh-Hans">', '<html lang="en">'));
  englishSite = await serve([english, root], { inject: driver.inject });
  browser = await driver.launch();
});
after(async () => {
  await browser?.close();
  await site?.close();
  await englishSite?.close();
});

const inside = (box, page) => box.x >= 0 && box.y >= 0 && box.x + box.width <= page.width && box.y + box.height <= page.height;
const middle = (b) => [b.x + b.width / 2, b.y + b.height / 2];

// One freshly loaded tab of the program, through the engine's driver.
class App {
  constructor(page) {
    this.page = page;
  }

  // The one element that the engine's accessibility finds by role and name.
  async one(role, name, within) {
    const found = await eventually(async () => {
      const all = await this.page.locate(role, name, within);
      assert.equal(all.length, 1, `${role} ${JSON.stringify(name)}${within ? ` in ${within[1]}` : ''}: ${all.length} found`);
      return all;
    });
    return found[0];
  }

  button(caption, name) {
    return this.one('button', name, ['dialog', caption]);
  }

  async focusIs(role, name, within, why) {
    await eventually(async () => assert.ok((await this.one(role, name, within)).focused, why));
  }

  // The window's box, its client area's box, and its controls' places in the client area,
  // rounded to whole CSS px.
  geometry(caption) {
    return this.page.evaluate((c) => {
      const win = [...document.querySelectorAll('.pd-window')]
        .find((w) => document.getElementById(w.getAttribute('aria-labelledby')).textContent === c);
      const box = (e) => {
        const r = e.getBoundingClientRect();
        return { x: Math.round(r.x), y: Math.round(r.y), width: Math.round(r.width), height: Math.round(r.height) };
      };
      const client = win.querySelector('.pd-client');
      const c0 = box(client);
      const controls = [...client.children].map((e) => { const b = box(e); return [b.x - c0.x, b.y - c0.y, b.width, b.height]; });
      return { window: box(win), client: c0, controls };
    }, caption);
  }

  pageSize() {
    return this.page.evaluate(() => ({
      width: document.documentElement.clientWidth, height: document.documentElement.clientHeight,
      scrollWidth: document.documentElement.scrollWidth,
    }));
  }

  // A point of the title bar away from its caption's end and its buttons.
  async barPoint(caption) {
    const w = (await this.geometry(caption)).window;
    return [w.x + 30, w.y + 13];
  }

  // A point just inside the window's border at an edge (n, s, e, w) or corner (se, ...).
  async edgePoint(caption, edge) {
    const w = (await this.geometry(caption)).window;
    const x = edge.includes('e') ? w.x + w.width - 2 : edge.includes('w') ? w.x + 1 : w.x + w.width / 2;
    const y = edge.includes('s') ? w.y + w.height - 2 : edge.includes('n') ? w.y + 1 : w.y + w.height / 2;
    return [x, y];
  }

  async press(...keys) {
    for (const key of keys) await this.page.press(key);
  }

  // The window menu as the engine's accessibility finds it: the commands in their order on
  // screen, each [name, enabled]; null when no menu is open.
  async menu(caption, words = ZH) {
    if (!(await this.page.locate('menu', caption)).length) return null;
    const items = [];
    for (const command of MENU) items.push([words[command], (await this.one('menuitem', words[command], ['menu', caption])).y]);
    const enabled = await this.page.evaluate(() => [...document.querySelectorAll('[role=menuitem]')]
      .map((e) => [e.textContent.replace(/\(.\)$/, ''), e.getAttribute('aria-disabled') !== 'true']));
    const byName = Object.fromEntries(enabled);
    return items.sort((a, b) => a[1] - b[1]).map(([name]) => [name, byName[name]]);
  }

  async ended() {
    await eventually(async () => {
      assert.equal((await this.one('status')).width > 0, true);
      const [lang, status] = await this.page.evaluate(() => [document.documentElement.lang,
        document.querySelector('[role=status]').textContent]);
      assert.equal(status, ENDED[lang].status);
    });
    assert.equal(await this.page.evaluate(() => document.querySelectorAll('.pd-window').length), 0, 'every window is gone at the end');
  }

  async gone(caption) {
    await eventually(async () => assert.equal((await this.page.locate('dialog', caption)).length, 0, `${caption} is still there`));
  }
}

// Runs body on a fresh page of its own; skips where the engine cannot do what it needs.
async function withApp(t, body, { needs = [], url = site.url, ...page } = {}) {
  const reason = needs.map((what) => driver.cannot[what]).find(Boolean);
  if (reason) {
    t.skip(`${driver.engine}: ${reason}`);
    return;
  }
  const tab = await browser.newPage(page);
  try {
    const app = new App(tab);
    await tab.goto(url);
    await app.one('dialog', MAIN);
    await body(app);
    await new Promise((r) => setTimeout(r, 50));
    assert.deepEqual(await tab.problems(), [], 'the page reported problems');
  } finally {
    await tab.close();
  }
}

describe(`windows by mouse (${options.engine})`, () => {
  test('the title bar moves the window, never out of the page', (t) => withApp(t, async (app) => {
    const before = await app.geometry(MAIN);
    await app.page.drag(...await app.barPoint(MAIN), 120, 60);
    const moved = await app.geometry(MAIN);
    assert.deepEqual([moved.window.x, moved.window.y], [before.window.x + 120, before.window.y + 60]);
    assert.deepEqual(moved.controls, before.controls, 'the controls moved inside the window');
    const page = await app.pageSize();
    for (const [dx, dy, expected] of [[-2000, -2000, [0, 0]],
      [3000, 3000, [page.width - before.window.width, page.height - before.window.height]]]) {
      // WebDriver's pointer stays inside the viewport: go there in two strokes.
      const [x, y] = await app.barPoint(MAIN);
      const to = [Math.min(Math.max(x + dx, 1), page.width - 1), Math.min(Math.max(y + dy, 1), page.height - 1)];
      await app.page.drag(x, y, to[0] - x, to[1] - y);
      const w = (await app.geometry(MAIN)).window;
      assert.deepEqual([w.x, w.y], expected, `dragged by ${dx}, ${dy}: the window left the page`);
    }
    // A press on the title bar is no click on a control: the focus stays in the memo.
    await app.focusIs('textbox', '', ['dialog', MAIN], 'the title bar took the focus from the memo');
  }));

  test('the border sizes the window; the controls keep their places', (t) => withApp(t, async (app) => {
    const before = await app.geometry(MAIN);
    await app.page.drag(...await app.edgePoint(MAIN, 'se'), 80, 50);
    let g = await app.geometry(MAIN);
    assert.deepEqual([g.client.width, g.client.height], [before.client.width + 80, before.client.height + 50]);
    assert.deepEqual([g.window.x, g.window.y], [before.window.x, before.window.y]);
    assert.deepEqual(g.controls, before.controls, 'the controls stay anchored to the top-left corner');
    // The left edge moves the window's left side; the right side stays.
    await app.page.drag(...await app.edgePoint(MAIN, 'w'), 30, 0);
    g = await app.geometry(MAIN);
    assert.deepEqual([g.window.x, g.window.x + g.window.width], [before.window.x + 30, before.window.x + before.window.width + 80]);
    // No smaller than the least width, and not past the page's edges.
    const page = await app.pageSize();
    const [ex, ey] = await app.edgePoint(MAIN, 'e');
    await app.page.drag(ex, ey, 1 - ex, 0);
    assert.equal((await app.geometry(MAIN)).client.width, MIN_CLIENT_WIDTH);
    const [nx, ny] = await app.edgePoint(MAIN, 'n');
    await app.page.drag(nx, ny, 0, 1 - ny);
    const [sx, sy] = await app.edgePoint(MAIN, 's');
    await app.page.drag(sx, sy, 0, page.height - 1 - sy);
    g = await app.geometry(MAIN);
    assert.deepEqual([g.window.y, g.window.y + g.window.height], [0, page.height]);
    assert.deepEqual(g.controls, before.controls);
  }));

  test('the maximise box and a double click fill the page and restore', (t) => withApp(t, async (app) => {
    const size = await app.pageSize();
    const normal = await app.geometry(MAIN);
    const isMaximized = async () => {
      const g = await app.geometry(MAIN);
      assert.deepEqual(g.window, { x: 0, y: 0, width: size.width, height: size.height }, 'the window fills the page');
      assert.deepEqual(g.controls, normal.controls, 'the controls keep their places');
    };
    await app.page.click(...middle(await app.button(MAIN, ZH.maximize)));
    await eventually(isMaximized);
    // Maximised, it does not move.
    await app.page.drag(...await app.barPoint(MAIN), 100, 100);
    await isMaximized();
    await app.page.click(...middle(await app.button(MAIN, ZH.restore)));
    await eventually(async () => assert.deepEqual(await app.geometry(MAIN), normal));
    await app.button(MAIN, ZH.maximize);
    await app.page.doubleClick(...await app.barPoint(MAIN));
    await eventually(isMaximized);
    await app.page.doubleClick(...await app.barPoint(MAIN));
    await eventually(async () => assert.deepEqual(await app.geometry(MAIN), normal));
    // Two single clicks far apart in time are no double click.
    const bar = await app.barPoint(MAIN);
    await app.page.click(...bar);
    await new Promise((r) => setTimeout(r, 600));
    await app.page.click(...bar);
    await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual(await app.geometry(MAIN), normal);
  }));

  test('an owned window opens over its owner where the owner is now', (t) => withApp(t, async (app) => {
    await app.page.drag(...await app.barPoint(MAIN), 200, 100);
    const main = (await app.geometry(MAIN)).window;
    await app.page.click(...middle(await app.button(MAIN, GET)));
    await app.one('dialog', PRODUCT);
    const product = (await app.geometry(PRODUCT)).window;
    assert.deepEqual([product.x - main.x, product.y - main.y], [40, 40], 'the product window is not over the main one');
  }));

  test('a smaller page keeps every title bar inside it', (t) => withApp(t, async (app) => {
    await app.page.click(...middle(await app.button(MAIN, GET)));
    await app.one('dialog', PRODUCT);
    await app.page.drag(...await app.barPoint(PRODUCT), 500, 300);
    // The smallest viewport that every engine here gives.
    await app.page.resize(460, 500);
    await eventually(async () => {
      const size = await app.pageSize();
      for (const caption of [MAIN, PRODUCT]) {
        const w = (await app.geometry(caption)).window;
        assert.ok(inside(w, size), `${caption} at ${JSON.stringify(w)} runs off the page of ${size.width}x${size.height}`);
      }
      assert.equal(size.scrollWidth, size.width, 'the page scrolls sideways');
    });
  }));
});

describe(`on a phone, by touch (${options.engine})`, () => {
  test('at 360x740 every window is inside the page, and a whole request works by touch', (t) => withApp(t, async (app) => {
    const { page } = app;
    const size = await app.pageSize();
    assert.deepEqual([size.width, size.height], [360, 740]);
    assert.ok(inside((await app.geometry(MAIN)).window, size), 'the main window runs off the page');
    await page.tap(...middle(await app.button(MAIN, GET)));
    await app.one('dialog', PRODUCT);
    const product = (await app.geometry(PRODUCT)).window;
    assert.ok(inside(product, size), `the product window runs off the page: ${JSON.stringify(product)}`);
    assert.ok(inside(await app.button(PRODUCT, ZH.close), size), 'the close box is off the page');
    assert.equal((await app.pageSize()).scrollWidth, 360, 'the page scrolls sideways');
    // The finger moves the window by its title bar, within the page,
    await page.drag(...await app.barPoint(PRODUCT), -30, 120, { touch: true });
    const moved = (await app.geometry(PRODUCT)).window;
    assert.deepEqual([moved.x, moved.y], [Math.max(0, product.x - 30), product.y + 120]);
    // and sizes it by the corner.
    await page.drag(...await app.edgePoint(PRODUCT, 'se'), -40, 30, { touch: true });
    const sized = await app.geometry(PRODUCT);
    assert.deepEqual([sized.window.width, sized.window.height], [moved.width - 40, moved.height + 30]);
    // A double tap fills the page; another gives the window back.
    let bar = await app.barPoint(PRODUCT);
    await page.tap(...bar);
    await page.tap(...bar);
    await eventually(async () => assert.deepEqual((await app.geometry(PRODUCT)).window, { x: 0, y: 0, width: 360, height: 740 }));
    bar = await app.barPoint(PRODUCT);
    await page.tap(...bar);
    await page.tap(...bar);
    await eventually(async () => assert.deepEqual((await app.geometry(PRODUCT)).window, sized.window));
    await page.tap(...middle(await app.button(PRODUCT, DONE)));
    await app.gone(PRODUCT);
    assert.equal((await app.one('textbox', MAIN_EDIT, ['dialog', MAIN])).value, OFFERED_NAME);
    await page.tap(...middle(await app.button(MAIN, ZH.close)));
    await app.ended();
  }, { needs: ['phone'], ...PHONE }));

  test('on a page smaller than a window its title bar stays reachable, and maximising brings the close box', (t) => withApp(t, async (app) => {
    const { page } = app;
    const size = await app.pageSize();
    const main = (await app.geometry(MAIN)).window;
    assert.deepEqual([main.x, main.y], [0, 0], 'the window sits at the page\'s corner');
    const caption = await page.evaluate(() => {
      const r = document.querySelector('.pd-caption').getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    });
    assert.ok(inside(caption, size), 'the caption is off the page');
    assert.ok(!inside(await app.button(MAIN, ZH.close), size), 'this page is meant to be narrower than the window');
    const bar = await app.barPoint(MAIN);
    await page.tap(...bar);
    await page.tap(...bar);
    await eventually(async () => assert.ok(inside(await app.button(MAIN, ZH.close), size)));
    await page.tap(...middle(await app.button(MAIN, ZH.close)));
    await app.ended();
  }, { needs: ['phone'], ...PHONE, width: 240, height: 320 }));
});

describe(`the window menu by keyboard (${options.engine})`, () => {
  test('Alt+Space opens the window menu; Move and Size follow the arrows, Enter keeps, Esc takes back', (t) => withApp(t, async (app) => {
    const { page } = app;
    const memo = ['textbox', '', ['dialog', MAIN]];
    await app.focusIs(...memo, 'the memo has the focus at start');
    const normal = await app.geometry(MAIN);
    await page.press('Alt+Space');
    await app.focusIs('menuitem', ZH.move, ['menu', MAIN], 'the menu opens on Move');
    assert.deepEqual(await app.menu(MAIN),
      [[ZH.restore, false], [ZH.move, true], [ZH.size, true], [ZH.maximize, true], [ZH.close, true]]);
    // Esc closes it and gives the focus back; typing goes where it went before.
    await page.press('Escape');
    await app.focusIs(...memo, 'Esc did not give the focus back to the memo');
    assert.equal(await app.menu(MAIN), null);
    await page.type('Q');
    await eventually(async () => assert.ok((await app.one(...memo)).value.endsWith('Q'), 'the typed key did not reach the memo'));

    const at = async () => { const w = (await app.geometry(MAIN)).window; return [w.x, w.y, w.width, w.height]; };
    const w0 = normal.window;
    const sized = [w0.x, w0.y, w0.width + STEP, w0.height + 2 * STEP];
    await app.press('Alt+Space', 'Enter');  // Move
    await app.press('ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowDown', 'ArrowDown');
    await eventually(async () => assert.deepEqual(await at(), [w0.x + 3 * STEP, w0.y + 2 * STEP, w0.width, w0.height]));
    await page.press('Escape');
    await eventually(async () => assert.deepEqual(await at(), [w0.x, w0.y, w0.width, w0.height], 'Esc takes the move back'));
    await app.press('Alt+Space', 'ArrowDown', 'Enter');  // Size
    await app.press('ArrowRight', 'ArrowDown', 'ArrowDown', 'Enter');
    await eventually(async () => assert.deepEqual(await at(), sized));
    assert.deepEqual((await app.geometry(MAIN)).controls, normal.controls);
    // The arrows are the memo's again.
    await page.press('ArrowLeft');
    assert.deepEqual(await at(), sized);
    // Alt+Minus opens the same menu; the access key X maximises, and then Restore is offered.
    await app.press('Alt+Minus', 'x');
    const size = await app.pageSize();
    await eventually(async () => assert.deepEqual(await at(), [0, 0, size.width, size.height]));
    await page.press('Alt+Space');
    await app.focusIs('menuitem', ZH.restore, ['menu', MAIN], 'the menu of a maximised window opens on Restore');
    assert.deepEqual(await app.menu(MAIN),
      [[ZH.restore, true], [ZH.move, false], [ZH.size, false], [ZH.maximize, false], [ZH.close, true]]);
    await page.press('Enter');
    await eventually(async () => assert.deepEqual(await at(), sized));
    await app.focusIs(...memo, 'the focus is back in the memo');
  }));

  test('the menu\'s Close closes the product window as its close box does, and ends the program on the main one', (t) => withApp(t, async (app) => {
    const { page } = app;
    await app.focusIs('textbox', '', ['dialog', MAIN], 'the memo has the focus at start');
    await page.press('Tab');
    await app.focusIs('button', GET, ['dialog', MAIN], 'Tab goes from the memo to the button');
    await page.press('Space');
    await app.one('dialog', PRODUCT);
    await app.focusIs('textbox', PRODUCT_EDIT, ['dialog', PRODUCT], 'the product edit has the focus');
    await page.type('nothing');
    // The main window is held by the modal one: the keys open the product window's menu.
    await page.press('Alt+Space');
    await app.focusIs('menuitem', ZH.move, ['menu', PRODUCT], 'the product window\'s menu opens');
    await page.press('End');
    await app.focusIs('menuitem', ZH.close, ['menu', PRODUCT], 'End goes to Close');
    await page.press('Enter');
    await app.gone(PRODUCT);
    assert.equal((await app.one('textbox', MAIN_EDIT, ['dialog', MAIN])).value, 'edtProduct', 'closing the product window passed a name');
    await app.focusIs('button', GET, ['dialog', MAIN], 'the focus is back on the main button');
    // Tab still goes round the window's own controls only, never to the title bar's buttons.
    await page.press('Tab');
    await app.focusIs('textbox', MAIN_EDIT, ['dialog', MAIN], 'Tab goes from the button to the edit');
    await page.press('Tab');
    await app.focusIs('textbox', '', ['dialog', MAIN], 'Tab goes from the edit to the memo');
    await page.press('Tab');
    await app.focusIs('button', GET, ['dialog', MAIN], 'Tab goes from the memo to the button');
    await app.press('Alt+Space', 'c');
    await app.ended();
  }));
});

describe(`names and colours (${options.engine})`, () => {
  test('on an English page the title bar and the menu speak English', (t) => withApp(t, async (app) => {
    await app.button(MAIN, EN.close);
    await app.page.click(...middle(await app.button(MAIN, EN.maximize)));
    await app.button(MAIN, EN.restore);
    await app.page.press('Alt+Space');
    await app.focusIs('menuitem', EN.restore, ['menu', MAIN], 'the menu opens on Restore');
    assert.deepEqual((await app.menu(MAIN, EN)).map(([name]) => name), [EN.restore, EN.move, EN.size, EN.maximize, EN.close]);
  }, { url: englishSite.url }));

  test('in forced colours the active title bar differs from the inactive one, and no text disappears', (t) => withApp(t, async (app) => {
    const { page } = app;
    await page.forcedColors();
    await page.click(...middle(await app.button(MAIN, GET)));
    await app.one('dialog', PRODUCT);
    await page.drag(...await app.barPoint(PRODUCT), 400, 0);  // both title bars in sight
    const colours = () => page.evaluate(() => [...document.querySelectorAll('.pd-titlebar')].map((bar) => {
      const style = getComputedStyle(bar);
      return { background: style.backgroundColor, caption: getComputedStyle(bar.querySelector('.pd-caption')).color };
    }));
    // The focused edit keeps its focus ring.
    await app.focusIs('textbox', PRODUCT_EDIT, ['dialog', PRODUCT], 'the product edit has the focus');
    const ring = await page.evaluate(() => {
      const s = getComputedStyle(document.activeElement);
      return { style: s.outlineStyle, width: s.outlineWidth, color: s.outlineColor, background: s.backgroundColor };
    });
    assert.ok(ring.style !== 'none' && parseFloat(ring.width) > 0 && ring.color !== ring.background,
      `the focused edit shows no focus ring: ${JSON.stringify(ring)}`);
    const [inactive, active] = await colours();
    assert.notEqual(active.background, inactive.background, 'the active title bar looks like the inactive one');
    for (const c of [active, inactive]) assert.notEqual(c.caption, c.background, 'a caption is drawn in its background\'s colour');
    // The menu's focused item shows where the focus is.
    await page.press('Alt+Space');
    await app.focusIs('menuitem', ZH.move, ['menu', PRODUCT], 'the menu opens on Move');
    const item = await page.evaluate(() => {
      const e = document.activeElement;
      const s = getComputedStyle(e);
      return { outline: s.outlineStyle, background: s.backgroundColor, menu: getComputedStyle(e.parentElement).backgroundColor, color: s.color };
    });
    assert.ok(item.outline !== 'none' || item.background !== item.menu, 'the focused item looks like the others');
    assert.notEqual(item.color, item.background);
  }, { needs: ['forcedColors'] }));
});

describe(`the edges (${options.engine})`, () => {
  // Behind a window's outline lies the page's desk (the window is where it opens).
  for (const scheme of ['light', 'dark', 'forced colours']) {
    test(`the keyboard Move's outline stands out 3:1 from the page behind it, in ${scheme}`, (t) => withApp(t, async (app) => {
      const { page } = app;
      if (scheme === 'forced colours') await page.forcedColors();
      await app.press('Alt+Space', 'Enter');  // Move
      const seen = await eventually(() => page.evaluate(() => {
        const win = document.querySelector('.pd-window.pd-keymove');
        if (!win) throw new Error('no window is being moved');
        const s = getComputedStyle(win);
        return { style: s.outlineStyle, width: parseFloat(s.outlineWidth), colour: s.outlineColor,
                 page: getComputedStyle(document.body).backgroundColor,
                 ring: s.boxShadow.match(/rgba?\([^)]*\)/)?.[0] };
      }));
      // Over another window the ring under the dashes stands out where they do not.
      if (scheme !== 'forced colours') {
        assert.ok(seen.ring && contrast(seen.ring, seen.colour) >= 3, `the ring ${seen.ring} under ${seen.colour}`);
        assert.ok(contrast(seen.ring, 'rgb(239, 239, 239)') >= 3 || contrast(seen.colour, 'rgb(239, 239, 239)') >= 3);
      }
      assert.notEqual(seen.style, 'none');
      assert.ok(seen.width >= 2, `outline ${seen.width} px`);
      const ratio = contrast(seen.colour, seen.page);
      assert.ok(ratio >= 3, `the outline ${seen.colour} on ${seen.page} is ${ratio.toFixed(2)}:1`);
      await page.press('Escape');
    }, { dark: scheme === 'dark', needs: scheme === 'forced colours' ? ['forcedColors'] : [] }));
  }

  test("a press on the window that the modal one blocks flashes the modal one's title bar", (t) => withApp(t, async (app) => {
    const { page } = app;
    await page.click(...middle(await app.button(MAIN, GET)));
    await app.one('dialog', PRODUCT);
    const flashing = () => page.evaluate(() => document.getAnimations()
      .filter((a) => a.animationName === 'pd-flash')
      .map((a) => a.effect.target.closest('.pd-window').getAttribute('aria-modal')));
    assert.deepEqual(await flashing(), []);
    // The main window's lower left corner, which the product window leaves uncovered.
    const main = (await app.geometry(MAIN)).window;
    await page.click(main.x + 10, main.y + main.height - 10);
    await eventually(async () => assert.deepEqual(await flashing(), ['true'], 'the modal window flashes'), 1000);
    await app.focusIs('textbox', PRODUCT_EDIT, ['dialog', PRODUCT], 'the product edit keeps the focus');
    // It ends, and a press inside the modal window itself flashes nothing.
    await eventually(async () => assert.deepEqual(await flashing(), []), 2000);
    const product = (await app.geometry(PRODUCT)).window;
    await page.click(product.x + 10, product.y + product.height - 10);
    await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual(await flashing(), []);
  }));

  test('no text outside the edits and the memo is selected by a double click, a drag or Ctrl+A; the edits still select', (t) => withApp(t, async (app) => {
    const { page } = app;
    const selected = () => page.evaluate(() => String(getSelection()));
    const label = await app.one('textbox', MAIN_EDIT, ['dialog', MAIN]).then(async (edit) => {
      const labels = await page.evaluate(() => [...document.querySelectorAll('.pd-label')].map((l) => {
        const r = l.getBoundingClientRect();
        return [r.x + r.width / 2, r.y + r.height / 2];
      }));
      assert.ok(labels.length > 0 && edit);
      return labels[0];
    });
    const size = await app.pageSize();
    const bar = await app.barPoint(MAIN);
    for (const [what, x, y] of [['a label', ...label], ['the page', size.width - 20, size.height - 20],
                                ['the caption', bar[0] - 20, bar[1]]]) {
      await page.doubleClick(x, y);
      assert.equal(await selected(), '', `a double click on ${what} selected text`);
    }
    // The caption's double click maximised the window; another gives it back.
    await page.doubleClick(bar[0] - 20, bar[1]);
    await page.drag(...label, 150, 40);
    assert.equal(await selected(), '', 'a drag from the label selected text');
    await page.evaluate(() => document.querySelector('.pd-button').focus());
    await page.press('Control+A');
    assert.equal(await selected(), '', 'Ctrl+A on a button selected text');
    // In the edit, Ctrl+A takes its whole text, and only that.
    const edit = await app.one('textbox', MAIN_EDIT, ['dialog', MAIN]);
    await page.click(edit.x + 5, edit.y + edit.height / 2);
    await page.press('Control+A');
    assert.deepEqual(await page.evaluate(() => {
      const e = document.activeElement;
      return [e.selectionStart, e.selectionEnd, e.value.length];
    }), [0, edit.value.length, edit.value.length]);
  }));

  test('on a touch screen the title bar buttons and the menu items are 44 px each way, and the client area keeps its size', (t) => withApp(t, async (app) => {
    const { page } = app;
    const layout = readFileSync(path.join(HERE, '../../forms/uFrmMain.form'), 'utf8');
    const stored = ['ClientWidth', 'ClientHeight'].map((n) => Number(layout.match(new RegExp(`^  ${n} = (\\d+)$`, 'm'))[1]));
    assert.equal(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), true, 'the page sees a touch screen');
    const buttons = await page.evaluate(() => [...document.querySelectorAll('.pd-window:not(.pd-hidden) .pd-titlebar button')]
      .map((b) => [b.getAttribute('aria-label') || b.textContent, b.getBoundingClientRect().width, b.getBoundingClientRect().height]));
    assert.ok(buttons.length >= 2);
    for (const [name, width, height] of buttons) assert.ok(width >= 44 && height >= 44, `${name}: ${width}x${height}`);
    const { client } = await app.geometry(MAIN);
    assert.deepEqual([client.width, client.height], stored);
    await page.press('Alt+Space');
    await app.focusIs('menuitem', ZH.move, ['menu', MAIN], 'the menu opens');
    for (const command of MENU) {
      const item = await app.one('menuitem', ZH[command], ['menu', MAIN]);
      assert.ok(item.width >= 44 && item.height >= 44, `${command}: ${item.width}x${item.height}`);
    }
    await page.press('Escape');
  }, { ...PHONE, needs: ['phone'] }));
});
