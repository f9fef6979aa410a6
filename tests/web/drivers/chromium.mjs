// Debian's chromium through playwright-core (see README.md here for the calls every driver has).
import { CHROMIUM, axTree, haveChromium, launch as launchChromium } from '../lib.mjs';
import { burstKeys, listen, located, pageScript } from './common.mjs';

export const engine = 'chromium';
export const cannot = {};
const STEPS = 6;  // the pointer's moves on its way in a drag

// The DevTools key events of the named keys that a burst may hold: key, code, virtual key code
// and, where the key types one, its character.
const NAMED = {
  Tab: ['Tab', 'Tab', 9], Enter: ['Enter', 'Enter', 13, '\r'], Space: [' ', 'Space', 32, ' '],
  Escape: ['Escape', 'Escape', 27], Delete: ['Delete', 'Delete', 46], Home: ['Home', 'Home', 36],
  End: ['End', 'End', 35], ArrowLeft: ['ArrowLeft', 'ArrowLeft', 37], ArrowUp: ['ArrowUp', 'ArrowUp', 38],
  ArrowRight: ['ArrowRight', 'ArrowRight', 39], ArrowDown: ['ArrowDown', 'ArrowDown', 40], Minus: ['-', 'Minus', 189, '-'],
};

// A key down and up, as DevTools input events; a character off the US keyboard (扫) has no code.
function keyEvents(name) {
  const [key, code, keyCode, text] = NAMED[name] ?? [name,
    /^[a-z]$/i.test(name) ? `Key${name.toUpperCase()}` : /^\d$/.test(name) ? `Digit${name}` : '',
    /^[a-z\d]$/i.test(name) ? name.toUpperCase().charCodeAt(0) : 0, name];
  const base = { key, code, windowsVirtualKeyCode: keyCode };
  return [{ type: text ? 'keyDown' : 'rawKeyDown', ...base, text, unmodifiedText: text }, { type: 'keyUp', ...base }];
}

export function missing() {
  return haveChromium() ? null : `no Chromium at ${CHROMIUM} (apt-get install chromium)`;
}

export async function launch() {
  const browser = await launchChromium();
  return {
    async newPage({ width = 1024, height = 768, touch = false, scale = 1, dark = false } = {}) {
      const context = await browser.newContext({
        viewport: { width, height }, hasTouch: touch, isMobile: touch, deviceScaleFactor: scale,
        colorScheme: dark ? 'dark' : 'light',
      });
      return new Page(await context.newPage(), context);
    },
    close: () => browser.close(),
  };
}

class Page {
  // own: the page has its browser context to itself (closing the page closes that too).
  constructor(page, context, own = true) {
    this.page = page;
    this.context = context;
    this.own = own;
    this.reported = [];
    listen(page, this.reported);
  }

  async goto(url) { await this.page.goto(url); }
  evaluate(fn, ...args) { return this.page.evaluate(pageScript(fn, args)); }

  async locate(role, name, within) {
    const by = (scope, [r, n]) => scope.getByRole(r, n === undefined ? {} : { name: n, exact: true });
    const found = by(within ? by(this.page, within) : this.page, [role, name]);
    // In one look, so that an element that goes between finding and reading is not waited for
    // (located travels as its source).
    return found.evaluateAll((elements, source) => elements.map(new Function(`return ${source}`)()), String(located));
  }

  click(x, y) { return this.page.mouse.click(x, y); }
  tap(x, y) { return this.page.touchscreen.tap(x, y); }
  press(key) { return this.page.keyboard.press(key); }
  type(text) { return this.page.keyboard.type(text); }
  insertText(text) { return this.page.keyboard.insertText(text); }

  // DevTools input events sent back to back, none waiting for the answer to the one before.
  async burst(keys) {
    const cdp = await this.context.newCDPSession(this.page);
    try {
      await Promise.all(burstKeys(keys).flatMap(keyEvents).map((event) => cdp.send('Input.dispatchKeyEvent', event)));
    } finally {
      await cdp.detach();
    }
  }
  async drag(x, y, dx, dy, { touch = false } = {}) {
    if (touch) return this.touchDrag(x, y, dx, dy);
    const { mouse } = this.page;
    await mouse.move(x, y);
    await mouse.down();
    for (let i = 1; i <= STEPS; i++) await mouse.move(x + dx * i / STEPS, y + dy * i / STEPS);
    await mouse.up();
  }

  // Playwright's touchscreen only taps: the finger's way goes through CDP's touch input.
  async touchDrag(x, y, dx, dy) {
    const cdp = await this.context.newCDPSession(this.page);
    try {
      const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
      await touch('touchStart', [{ x, y }]);
      for (let i = 1; i <= STEPS; i++) await touch('touchMove', [{ x: x + dx * i / STEPS, y: y + dy * i / STEPS }]);
      await touch('touchEnd', []);
    } finally {
      await cdp.detach();
    }
  }

  doubleClick(x, y) { return this.page.mouse.dblclick(x, y); }
  resize(width, height) { return this.page.setViewportSize({ width, height }); }
  forcedColors() { return this.page.emulateMedia({ forcedColors: 'active' }); }
  screenshot() { return this.page.screenshot(); }
  async problems() { return [...this.reported]; }
  bringToFront() { return this.page.bringToFront(); }
  async openTab() { return new Page(await this.context.newPage(), this.context, false); }
  close() { return this.own ? this.context.close() : this.page.close(); }

  // Only Chromium's: the tree it hands to assistive technology, and its performance counters.
  axTree() { return axTree(this.page); }
  async metrics() {
    const cdp = await this.context.newCDPSession(this.page);
    try {
      await cdp.send('Performance.enable');
      for (let i = 0; i < 3; i++) await cdp.send('HeapProfiler.collectGarbage');
      const { metrics } = await cdp.send('Performance.getMetrics');
      const m = Object.fromEntries(metrics.map(({ name, value }) => [name, value]));
      return { nodes: m.Nodes, listeners: m.JSEventListeners, heap: m.JSHeapUsedSize };
    } finally {
      await cdp.detach();
    }
  }
}
