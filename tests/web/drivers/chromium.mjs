// Debian's chromium through playwright-core (see README.md here for the calls every driver has).
import { CHROMIUM, axTree, haveChromium, launch as launchChromium } from '../lib.mjs';
import { pageScript } from './common.mjs';

export const engine = 'chromium';
export const cannot = {};

export function missing() {
  return haveChromium() ? null : `no Chromium at ${CHROMIUM} (apt-get install chromium)`;
}

export async function launch() {
  const browser = await launchChromium();
  return {
    async newPage({ width = 1024, height = 768, touch = false, scale = 1 } = {}) {
      const context = await browser.newContext({
        viewport: { width, height }, hasTouch: touch, isMobile: touch, deviceScaleFactor: scale,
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
    page.on('console', (m) => {
      if (m.type() === 'error' || m.type() === 'warning') this.reported.push(`console ${m.type()}: ${m.text()}`);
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
    const by = (scope, [r, n]) => scope.getByRole(r, n === undefined ? {} : { name: n, exact: true });
    const found = by(within ? by(this.page, within) : this.page, [role, name]);
    return Promise.all((await found.all()).map((l) => l.evaluate((e) => {
      const r = e.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height, focused: document.activeElement === e, value: e.value };
    })));
  }

  click(x, y) { return this.page.mouse.click(x, y); }
  tap(x, y) { return this.page.touchscreen.tap(x, y); }
  press(key) { return this.page.keyboard.press(key); }
  type(text) { return this.page.keyboard.type(text); }
  insertText(text) { return this.page.keyboard.insertText(text); }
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
