// Debian's firefox-esr over WebDriver BiDi, which it has built in (no geckodriver), through
// puppeteer-core (see README.md here for the calls every driver has).
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { burstActions, chord, listen, located, pageScript } from './common.mjs';

export const engine = 'firefox';
export const FIREFOX = process.env.FIREFOX || '/usr/bin/firefox-esr';
export const cannot = {
  heap: 'Firefox over WebDriver BiDi reports no DOM node, listener or heap counts',
  forcedColors: 'WebDriver BiDi has no emulation of forced colours',
};
const STEPS = 6;  // the pointer's moves on its way in a drag

const HERE = path.dirname(new URL(import.meta.url).pathname);

export function puppeteer() {
  const require = createRequire(path.join(HERE, '../package.json'));
  try {
    return require('puppeteer-core');
  } catch (e) {
    throw new Error(`puppeteer-core is not installed in ${path.dirname(HERE)}: run scripts/install-deps.sh web (${e.message})`);
  }
}

export function missing() {
  return existsSync(FIREFOX) ? null : `no Firefox at ${FIREFOX} (apt-get install firefox-esr)`;
}

// Firefox gives the focus (document.hasFocus) to one window of a browser at a time, and the
// program takes keys only where the page has it: each page is a Firefox of its own, so that
// pages can run side by side. Its tabs (openTab) share that Firefox, as tabs do. prefs: Firefox
// preferences for every Firefox started (the benchmark turns off the coarse clock).
export function launchFirefox(prefs = {}) {
  return puppeteer().launch({
    browser: 'firefox', protocol: 'webDriverBiDi', executablePath: FIREFOX, headless: true, extraPrefsFirefox: prefs,
  });
}

export async function launch({ prefs } = {}) {
  const running = new Set();
  return {
    async newPage({ width = 1024, height = 768, touch = false, scale = 1, dark = false } = {}) {
      // A dark system: the dark system colours, and prefers-color-scheme dark.
      // A touch screen: its pointer the coarse one (pointer: coarse), as on a phone.
      const browser = await launchFirefox({
        ...prefs,
        ...(dark ? { 'ui.systemUsesDarkTheme': 1, 'layout.css.prefers-color-scheme.content-override': 0 } : {}),
        ...(touch ? { 'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1 } : {}),
      });
      running.add(browser);
      // (the tab that Firefox starts with never gets the focus; a new one does)
      const first = await browser.newPage();
      const viewport = { width, height, deviceScaleFactor: scale, hasTouch: touch, isMobile: touch };
      const page = await Page.start(first, viewport, async () => {
        running.delete(browser);
        await browser.close();
      });
      return page;
    },
    close: () => Promise.all([...running].map((b) => b.close())),
  };
}

// The names that Puppeteer's BiDi keyboard does not know itself.
const KEYS = { Space: ' ', A: 'a' };

class Page {
  // onClose: what closing the page ends besides (its browser, for the first page).
  static async start(page, viewport, onClose) {
    await page.setViewport(viewport);
    const opened = new Page(page, onClose);
    opened.viewport = viewport;
    return opened;
  }

  constructor(page, onClose) {
    this.page = page;
    this.onClose = onClose;
    this.reported = [];
    listen(page, this.reported);
  }

  async goto(url) { await this.page.goto(url); }
  evaluate(fn, ...args) { return this.page.evaluate(pageScript(fn, args)); }

  // BiDi's locateNodes straight away (what ::-p-aria() runs too, but at a third of the time);
  // the nodes it returns are made handles as Puppeteer's own queries make them.
  async locate(role, name, within) {
    const frame = this.page.mainFrame();
    const root = await this.page.$('html');
    const query = async (starts, [r, n]) => (await Promise.all(starts.map((start) => frame.locateNodes(start,
      { type: 'accessibility', value: n === undefined ? { role: r } : { role: r, name: n } }))))
      .flat().map((node) => root.constructor.from(node, root.realm));
    const scopes = within ? await query([root], within) : [root];
    const found = await query(scopes, [role, name]);
    return Promise.all(found.map((h) => h.evaluate(located)));
  }

  click(x, y) { return this.page.mouse.click(x, y); }
  tap(x, y) { return this.page.touchscreen.tap(x, y); }

  async press(key) {
    const { held, key: last } = chord(key);
    for (const k of held) await this.page.keyboard.down(k);
    await this.page.keyboard.press(KEYS[last] || last);
    for (const k of held.reverse()) await this.page.keyboard.up(k);
  }

  type(text) { return this.page.keyboard.type(text); }

  // One input.performActions, sent over the page's BiDi browsing context as Puppeteer's own
  // keyboard sends it. Firefox lets the page run a task between two ticks of actions, so that a
  // key source of its own for each key, all of them pressed in one tick and released in the
  // next, is what sends the keys back to back (one source, key after key, gives each key a tick
  // and is no faster than press). A source keeps its own keys, so a key may come twice.
  burst(keys) {
    const sources = burstActions(keys).filter((a) => a.type === 'keyDown')
      .map(({ value }, i) => ({ type: 'key', id: `burst${i}`, actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }] }));
    return this.page.mainFrame().browsingContext.performActions(sources);
  }

  // As Puppeteer's own sendCharacter does over BiDi, but the whole text at once.
  insertText(text) {
    return this.evaluate((t) => { document.execCommand('insertText', false, t); }, text);
  }

  async drag(x, y, dx, dy, { touch = false } = {}) {
    const to = (i) => [x + dx * i / STEPS, y + dy * i / STEPS];
    if (touch) {
      const finger = await this.page.touchscreen.touchStart(x, y);
      for (let i = 1; i <= STEPS; i++) await finger.move(...to(i));
      await finger.end();
      return;
    }
    const { mouse } = this.page;
    await mouse.move(x, y);
    await mouse.down();
    for (let i = 1; i <= STEPS; i++) await mouse.move(...to(i));
    await mouse.up();
  }

  doubleClick(x, y) { return this.page.mouse.click(x, y, { count: 2 }); }

  async resize(width, height) {
    const viewport = this.page.viewport();
    await this.page.setViewport({ ...viewport, width, height });
  }

  screenshot() { return this.page.screenshot(); }
  async problems() { return [...this.reported]; }
  bringToFront() { return this.page.bringToFront(); }
  async openTab() { return Page.start(await this.page.browser().newPage(), this.viewport); }
  async close() { await (this.onClose ? this.onClose() : this.page.close()); }
}
