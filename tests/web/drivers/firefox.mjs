// Debian's firefox-esr over WebDriver BiDi, which it has built in (no geckodriver), through
// puppeteer-core (see README.md here for the calls every driver has).
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { chord, pageScript } from './common.mjs';

export const engine = 'firefox';
export const FIREFOX = process.env.FIREFOX || '/usr/bin/firefox-esr';
export const cannot = {
  heap: 'Firefox over WebDriver BiDi reports no DOM node, listener or heap counts',
  forcedColors: 'WebDriver BiDi has no emulation of forced colours',
};
const STEPS = 6;  // the pointer's moves on its way in a drag

const HERE = path.dirname(new URL(import.meta.url).pathname);

function puppeteer() {
  const require = createRequire(path.join(HERE, '../package.json'));
  return require('puppeteer-core');
}

export function missing() {
  if (!existsSync(FIREFOX)) return `no Firefox at ${FIREFOX} (apt-get install firefox-esr)`;
  try {
    puppeteer();
  } catch {
    return `puppeteer-core is not installed in ${path.dirname(HERE)}: run scripts/install-deps.sh web`;
  }
  return null;
}

export async function launch() {
  const browser = await puppeteer().launch({
    browser: 'firefox', protocol: 'webDriverBiDi', executablePath: FIREFOX, headless: true,
  });
  return {
    async newPage({ width = 1024, height = 768, touch = false, scale = 1 } = {}) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({ width, height, deviceScaleFactor: scale, hasTouch: touch, isMobile: touch });
      return new Page(page, context);
    },
    close: () => browser.close(),
  };
}

// A name as ::-p-aria() takes it, in double quotes.
const quoted = (text) => `"${text.replace(/[\\"]/g, (c) => `\\${c}`)}"`;
const aria = (role, name) => `::-p-aria([role=${quoted(role)}]${name === undefined ? '' : `[name=${quoted(name)}]`})`;
// The names that Puppeteer's BiDi keyboard does not know itself.
const KEYS = { Space: ' ', A: 'a' };

class Page {
  constructor(page, context) {
    this.page = page;
    this.context = context;
    this.reported = [];
    page.on('console', (m) => {
      if (m.type() === 'error' || m.type() === 'warn') this.reported.push(`console ${m.type()}: ${m.text()}`);
    });
    page.on('pageerror', (e) => this.reported.push(`script error: ${e.message}`));
    page.on('requestfailed', (r) => this.reported.push(`request failed: ${r.url()} ${r.failure()?.errorText}`));
    page.on('response', (r) => {
      if (r.status() >= 400) this.reported.push(`HTTP ${r.status()}: ${r.url()}`);
    });
  }

  async goto(url) { await this.page.goto(url); }
  evaluate(fn, ...args) { return this.page.evaluate(pageScript(fn, args)); }

  async locate(role, name, within) {
    let scopes = [this.page];
    if (within) scopes = await this.page.$$(aria(...within));
    const found = (await Promise.all(scopes.map((s) => s.$$(aria(role, name))))).flat();
    return Promise.all(found.map((h) => h.evaluate((e) => {
      const r = e.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height, focused: document.activeElement === e, value: e.value };
    })));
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
  close() { return this.context.close(); }
}
