// The main window that the page brings with it, before and after the program takes it over,
// against the one that the program makes itself on a page without it (the same site, its first
// window and the fonts that came with it taken out): the same elements, attributes, roles,
// names, texts, places and fonts, and the same accessibility tree, in each engine. And a slow
// first visit (Chromium's network emulation): the page says at once, to the eye and to a screen
// reader, that the program is starting.
//
//   node tests/web/first-window.mjs [--engine chromium|firefox|webkit] --site build-web/site
//
// Exit code 77 when the engine is not installed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { axTree, engineAndOptions, launch as launchChromium, serve, walk } from './lib.mjs';
import { GET, MAIN, MAIN_EDIT, WORDS, eventually } from './program.mjs';

const HERE = path.dirname(new URL(import.meta.url).pathname);
const { driver, options } = await engineAndOptions({
  site: { type: 'string', default: path.join(HERE, '../../build-web/site') },
});
const site = path.resolve(options.site);

// The site as built, held back (its WebAssembly waits until released) or not, and the same
// site without its first window.
let built;
let withoutFirst;
let browser;
// Every request held until then (the service worker may ask for the file as well as the page).
const waiting = [];
const release = () => waiting.splice(0).forEach((resolve) => resolve());
let holding = false;
const own = mkdtempSync(path.join(os.tmpdir(), 'pd-first-'));
before(async () => {
  const page = readFileSync(path.join(site, 'index.html'), 'utf8');
  const bare = page.replace(/<section[^>]* id="pd-first"[\s\S]*?<\/section>/, '')
    .replace(/\.pd-window \.pd-font\d+\{[^}]*\}/g, '');
  assert.notEqual(bare, page, 'the page holds the first window');
  assert.doesNotMatch(bare, /id="pd-first"|pd-font\d+\{/);
  writeFileSync(path.join(own, 'index.html'), bare);
  built = await serve([site], {
    inject: driver.inject,
    hold: (file) => (holding && file.endsWith('.wasm') ? new Promise((resolve) => { waiting.push(resolve); }) : undefined),
  });
  withoutFirst = await serve([own, site], { inject: driver.inject });
  browser = await driver.launch();
});
after(async () => {
  release();
  await browser?.close();
  await built?.close();
  await withoutFirst?.close();
  rmSync(own, { recursive: true, force: true });
});

const running = (page) => eventually(async () => assert.ok(await page.evaluate(
  () => performance.getEntriesByName('first-window').length > 0), 'the program did not come up'), 15000);

// The main window as the DOM has it: each element's tag, attributes, own text, value, place
// in the window and what it looks like; the focus; the page's title. `loose` leaves out what
// only the running program decides (the state attributes and the sizes it measures).
function snapshot(main, loose) {
  const win = [...document.querySelectorAll('[role=dialog]')].find((w) =>
    document.getElementById(w.getAttribute('aria-labelledby'))?.textContent === main);
  const origin = win.getBoundingClientRect();
  const STATE = ['style', 'id', 'aria-busy', 'data-pd-focus', 'value', 'inert'];
  const round = (n) => Math.round(n * 2) / 2;
  const read = (e) => {
    const r = e.getBoundingClientRect();
    const s = getComputedStyle(e);
    const attributes = [...e.attributes].filter((a) => !loose || !STATE.includes(a.name))
      // (the style as its declarations: the page's is written as the build wrote it)
      .map((a) => `${a.name}=${a.name === 'style' ? [...e.style].map((p) => `${p}:${e.style.getPropertyValue(p)}`).join(';') : a.value}`)
      .sort();
    return {
      tag: e.localName, attributes,
      // (a memo's text is its value: the text that the page brought is its default value)
      text: loose && e.localName === 'textarea' ? '' : [...e.childNodes].filter((n) => n.nodeType === 3).map((n) => n.data).join(''),
      value: 'value' in e && e.localName !== 'button' ? e.value : undefined,
      place: [round(r.left - origin.left), round(r.top - origin.top), loose ? 0 : round(r.width), loose ? 0 : round(r.height)],
      size: loose ? [Math.round(r.width), Math.round(r.height)] : undefined,
      look: [s.fontFamily, s.fontSize, s.fontWeight, s.fontStyle, s.color, s.backgroundColor, s.visibility,
             s.display, s.position, loose ? '' : s.cursor].join(' | '),
      children: [...e.children].map(read),
    };
  };
  return {
    window: read(win), size: [origin.width, origin.height], title: document.title,
    focused: loose ? undefined : document.activeElement?.getAttribute('aria-labelledby') ?? document.activeElement?.localName,
  };
}

// Where the two snapshots differ, as paths, so that a failure says where.
function differences(a, b, at = 'window') {
  if (typeof a !== 'object' || a === null || typeof b !== 'object' || b === null)
    return JSON.stringify(a) === JSON.stringify(b) ? [] : [`${at}: ${JSON.stringify(a)} / ${JSON.stringify(b)}`];
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  return [...keys].flatMap((k) => differences(a[k], b[k], `${at}.${k}`));
}

// What the engine's accessibility gives of the window: Chromium's whole tree under it; the
// others' controls found by role (with name, place, focus and value), as each can tell.
async function accessibility(page) {
  if (page.axTree) {
    const strip = (n) => ({ role: n.role, name: n.name, value: n.value, focused: n.focused, disabled: n.disabled,
                            children: n.children.map(strip) });
    const win = [...walk(await page.axTree())].find((n) => n.role === 'dialog' && n.name === MAIN);
    return win && strip(win);
  }
  const found = {};
  for (const role of ['button', 'textbox']) {
    found[role] = (await page.locate(role, undefined, ['dialog', MAIN])).map(({ x, y, width, height, focused, value }) =>
      ({ x, y, width, height, focused, value }));
  }
  found.named = [(await page.locate('textbox', MAIN_EDIT, ['dialog', MAIN])).length,
                 (await page.locate('button', GET, ['dialog', MAIN])).length,
                 (await page.locate('button', WORDS['zh-Hans'].close, ['dialog', MAIN])).length];
  return found;
}

async function open(url) {
  const page = await browser.newPage({ width: 1024, height: 768 });
  await page.goto(url);
  return page;
}

describe(`the first window in the page (${driver.engine})`, () => {
  test('taken over, it is the window that the program makes itself', async () => {
    const ours = await open(built.url);
    const made = await open(withoutFirst.url);
    try {
      await running(ours);
      await running(made);
      assert.deepEqual(differences(await ours.evaluate(snapshot, MAIN, false), await made.evaluate(snapshot, MAIN, false)), []);
      assert.deepEqual(await accessibility(ours), await accessibility(made));
      assert.deepEqual([await ours.problems(), await made.problems()], [[], []]);
    } finally {
      await ours.close();
      await made.close();
    }
  });

  test('before the program runs, it is that window, busy', async () => {
    holding = true;
    const ours = await open(built.url);
    const made = await open(withoutFirst.url);
    holding = false;
    try {
      await running(made);
      const early = await ours.evaluate(() => {
        const win = document.getElementById('pd-first');
        return { busy: win?.getAttribute('aria-busy'), cursor: win && getComputedStyle(win.querySelector('.pd-button')).cursor,
                 status: document.querySelector('[role=status]')?.textContent, mark: performance.getEntriesByName('first-window').length };
      });
      assert.deepEqual(early, { busy: 'true', cursor: 'progress', status: 'ProductDemo 正在启动…', mark: 0 });
      const before = await ours.evaluate(snapshot, MAIN, true);
      const after = await made.evaluate(snapshot, MAIN, true);
      // A label measures its own size once the program runs; until then it takes its text's.
      const sizes = (s) => [...(function* all(e) { yield e; for (const c of e.children) yield* all(c); })(s.window)].map((e) => e.size);
      for (const [i, [w1, h1]] of sizes(before).entries()) {
        const [w2, h2] = sizes(after)[i] ?? [];
        assert.ok(Math.abs(w1 - w2) <= 1 && Math.abs(h1 - h2) <= 1, `element ${i}: ${w1}x${h1} before, ${w2}x${h2} made`);
      }
      const noSizes = (s) => JSON.parse(JSON.stringify(s, (k, v) => (k === 'size' ? undefined : v)));
      assert.deepEqual(differences(noSizes(before), noSizes(after)), []);
      release();
      await running(ours);
      assert.equal(await ours.evaluate(() => document.querySelectorAll('[aria-busy], #pd-starting').length), 0,
                   'busy and the word that the program is starting gone once it runs');
    } finally {
      holding = false;
      release();
      await ours.close();
      await made.close();
    }
  });
});

// Chromium alone emulates a slow network (CDP); Playwright drives it.
describe('a slow first visit (chromium)', { skip: driver.engine !== 'chromium' && `${driver.engine}: only Chromium's DevTools emulate a slow network` }, () => {
  test('at 400 kbit/s and 400 ms latency the page says within 2 s that the program is starting', async () => {
    const chromium = await launchChromium();
    try {
      const context = await chromium.newContext();
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: 400, downloadThroughput: 400000 / 8, uploadThroughput: 400000 / 8,
      });
      const seen = [];
      page.goto(built.url).catch(() => {});
      const deadline = Date.now() + 10000;
      for (;;) {
        const at = await page.evaluate(() => {
          const status = [...document.querySelectorAll('[role=status]')].find((s) => s.checkVisibility() && s.textContent);
          return status ? [performance.now(), status.textContent] : null;
        }).catch(() => null);
        if (at) {
          seen.push(...at);
          break;
        }
        assert.ok(Date.now() < deadline, 'no status came up');
        await new Promise((r) => setTimeout(r, 20));
      }
      assert.equal(seen[1], 'ProductDemo 正在启动…');
      assert.ok(seen[0] < 2000, `the status came up ${Math.round(seen[0])} ms after navigation`);
      // As a screen reader finds it: a status with that text, and the window beside it.
      const tree = [...walk(await axTree(page))];
      const status = tree.find((n) => n.role === 'status' && n.children.length);
      assert.ok(status && [...walk(status)].some((n) => n.name === 'ProductDemo 正在启动…'), 'the status in the tree');
      await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
      await page.waitForFunction(() => performance.getEntriesByName('first-window').length > 0, null, { timeout: 30000 });
      assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('[role=status]')].filter((s) => s.checkVisibility())
        .map((s) => s.textContent)), [], 'gone once the window works');
    } finally {
      await chromium.close();
    }
  });
});
