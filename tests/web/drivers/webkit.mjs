// Debian's webkit2gtk-driver: WebKitWebDriver starts a MiniBrowser on a private Xvfb display and
// speaks W3C WebDriver over HTTP on 127.0.0.1, driven with plain fetch (see README.md here for
// the calls every driver has). Each page is a session of its own (its own MiniBrowser). Its
// second tab (openTab) is a second window of that MiniBrowser, switched to before each
// command: a tab that WebDriver switches to is not brought to the front, and input sent to it
// never returns.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { RECORDER, WEBDRIVER_KEYS, burstActions, chord, located, pageScript, recorded } from './common.mjs';

export const engine = 'webkit';
export const WEBKIT_DRIVER = process.env.WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
export const MIN_WIDTH = 447;
export const cannot = {
  phone: `MiniBrowser will not make its viewport narrower than ${MIN_WIDTH} px, nor emulate a device pixel ratio`,
  tree: 'WebKit\'s WebDriver gives each element\'s computed role and label, not the tree, so what a modal window leaves out of it is seen in the DOM (inert)',
  heap: 'WebKit\'s WebDriver reports no DOM node, listener or heap counts',
  forcedColors: 'WebDriver has no emulation of forced colours',
};
// WebKit has no console-log command: the test server puts this first in every page.
export const inject = RECORDER;

export function missing() {
  return existsSync(WEBKIT_DRIVER) ? null : `no WebKitWebDriver at ${WEBKIT_DRIVER} (apt-get install webkit2gtk-driver)`;
}

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const KEYS = { ...WEBDRIVER_KEYS, A: 'a' };
const STEPS = 6;  // the pointer's moves on its way in a drag

// What this process started (Xvfb, WebKitWebDriver) ends with it, also when a test is stopped
// halfway: they are not its children's children, so nothing else would end them.
const started = new Set();
function start(command, args, options) {
  const child = spawn(command, args, options);
  started.add(child);
  child.once('exit', () => started.delete(child));
  return child;
}
process.once('exit', () => { for (const child of started) child.kill(); });
for (const signal of ['SIGINT', 'SIGTERM']) process.once(signal, () => process.exit(signal === 'SIGINT' ? 130 : 143));

// A private X display for the MiniBrowsers; Xvfb picks a free number itself (-displayfd).
async function startXvfb() {
  const xvfb = start('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let number = '';
  let log = '';
  xvfb.stderr.on('data', (d) => { log += d; });
  for await (const chunk of xvfb.stdio[3]) {
    number += chunk;
    if (number.includes('\n')) break;
  }
  if (!/^\d+\n/.test(number)) throw new Error(`Xvfb, which MiniBrowser needs, did not start (apt-get install xvfb): ${log}`);
  return { display: `:${number.trim()}`, stop: () => xvfb.kill() };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer().once('error', reject).listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// One X display per page: X gives the keyboard focus to one window of a display at a time,
// and the program takes keys only where its page has the focus (document.hasFocus).
// pageLoadStrategy: WebDriver's, for every page ('none': goto and the commands after it do not
// wait for the page to load).
export async function launch({ pageLoadStrategy } = {}) {
  const pages = new Set();
  return {
    async newPage({ width = 1024, height = 768, scale = 1, dark = false } = {}) {
      if (width < MIN_WIDTH || scale !== 1) throw new Error(`WebKit: ${cannot.phone}`);
      const x = await startXvfb();
      let page;
      try {
        page = await Page.start(x.display, pageLoadStrategy, dark);
      } catch (e) {
        x.stop();
        throw e;
      }
      pages.add(page);
      page.onClose = () => {
        pages.delete(page);
        x.stop();
      };
      await page.resize(width, height);
      page.size = [width, height];
      return page;
    },
    close: () => Promise.all([...pages].map((p) => p.close())),
  };
}

class Page {
  // dark: GTK's dark theme, which WebKitGTK takes for the page's colour scheme.
  static async start(display, pageLoadStrategy, dark = false) {
    const port = await freePort();
    const env = { ...process.env, DISPLAY: display, ...(dark ? { GTK_THEME: 'Adwaita:dark' } : {}) };
    const driver = start(WEBKIT_DRIVER, [`--port=${port}`, '--host=127.0.0.1'],
      { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let log = '';
    driver.stderr.on('data', (d) => { log += d; });
    const base = `http://127.0.0.1:${port}`;
    for (let i = 0; ; i++) {
      try {
        await fetch(`${base}/status`);
        break;
      } catch {
        if (i > 200 || driver.exitCode !== null) throw new Error(`WebKitWebDriver did not start: ${log}`);
        await pause(25);
      }
    }
    const page = new Page(driver, base);
    const { sessionId } = await page.call('POST', '/session', { capabilities: { alwaysMatch: pageLoadStrategy ? { pageLoadStrategy } : {} } });
    page.session = `/session/${sessionId}`;
    page.handle = await page.call('GET', `${page.session}/window`);
    page.shared = { current: page.handle };
    return page;
  }

  constructor(driver, base) {
    this.driver = driver;
    this.base = base;
  }

  async call(method, where, body) {
    const response = await fetch(this.base + where, {
      method, headers: { 'content-type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const { value } = await response.json();
    if (value && value.error) throw new Error(`WebKit ${where.replace(/.*\//, '')}: ${value.error}: ${value.message}`);
    return value;
  }

  // A command goes to the window that the session has switched to: this page's, first.
  async cmd(method, where, body) {
    if (this.shared.current !== this.handle) {
      await this.call('POST', `${this.session}/window`, { handle: this.handle });
      this.shared.current = this.handle;
    }
    return this.call(method, this.session + where, body);
  }

  // The window is sized so that the viewport (not the window with its toolbar) is the size asked.
  async resize(width, height) {
    await this.cmd('POST', '/window/rect', { width, height });
    const [w, h] = await this.evaluate(() => [innerWidth, innerHeight]);
    if (w !== width || h !== height) await this.cmd('POST', '/window/rect', { width: 2 * width - w, height: 2 * height - h });
  }

  async goto(url) { await this.cmd('POST', '/url', { url }); }

  evaluate(fn, ...args) {
    return this.cmd('POST', '/execute/sync', { script: `return ${pageScript(fn, args)};`, args: [] });
  }

  // Candidates by the DOM's ARIA role (explicit, or the element's own), each confirmed with
  // WebKit's computed role and label.
  // What aria-hidden takes out of the tree is no candidate, as for Playwright's getByRole.
  async locate(role, name, within) {
    let scopes = [null];
    if (within) scopes = (await this.locate(...within)).map((s) => s.ref);
    const found = [];
    for (const scope of scopes) {
      const candidates = await this.cmd('POST', '/execute/sync', {
        script: `const [scope, role] = arguments;
          const implicit = (e) => {
            const t = e.localName;
            if (t === 'button' || (t === 'input' && ['button', 'submit', 'reset'].includes(e.type))) return 'button';
            if (t === 'textarea' || (t === 'input' && ['text', 'search', 'email', 'tel', 'url', ''].includes(e.type))) return 'textbox';
            if (t === 'dialog') return 'dialog';
            return '';
          };
          return [...(scope || document).querySelectorAll('*')]
            .filter((e) => (e.getAttribute('role') || implicit(e)) === role && e.checkVisibility() &&
              !e.closest('[aria-hidden=true]'))
            .map((e) => [e, (${located})(e)]);`,
        args: [scope, role],
      });
      for (const [ref, box] of candidates) {
        const id = ref[ELEMENT];
        const [computedRole, label] = await Promise.all([
          this.cmd('GET', `/element/${id}/computedrole`), this.cmd('GET', `/element/${id}/computedlabel`)]);
        if (computedRole === role && (name === undefined || label === name)) found.push({ ...box, ref });
      }
    }
    return found;
  }

  actions(...sources) { return this.cmd('POST', '/actions', { actions: sources }); }

  async pointer(type, x, y) {
    await this.actions({
      type: 'pointer', id: type, parameters: { pointerType: type },
      actions: [{ type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport' },
        { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }],
    });
  }

  drag(x, y, dx, dy, { touch = false } = {}) {
    const type = touch ? 'touch' : 'mouse';
    const at = (i) => ({ type: 'pointerMove', x: Math.round(x + dx * i / STEPS), y: Math.round(y + dy * i / STEPS), origin: 'viewport', duration: 10 });
    return this.actions({
      type: 'pointer', id: type, parameters: { pointerType: type },
      actions: [at(0), { type: 'pointerDown', button: 0 },
        ...Array.from({ length: STEPS }, (_, i) => at(i + 1)), { type: 'pointerUp', button: 0 }],
    });
  }

  doubleClick(x, y) {
    return this.actions({
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport' },
        { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 },
        { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }],
    });
  }

  click(x, y) { return this.pointer('mouse', x, y); }
  tap(x, y) { return this.pointer('touch', x, y); }

  keys(values) {
    return this.actions({ type: 'key', id: 'keyboard', actions: values });
  }

  press(key) {
    const { held, key: last } = chord(key);
    const value = (k) => KEYS[k] || k;
    return this.keys([...held.map((k) => ({ type: 'keyDown', value: value(k) })),
      { type: 'keyDown', value: value(last) }, { type: 'keyUp', value: value(last) },
      ...held.reverse().map((k) => ({ type: 'keyUp', value: value(k) }))]);
  }

  type(text) {
    return this.keys([...text].flatMap((c) => [{ type: 'keyDown', value: c }, { type: 'keyUp', value: c }]));
  }

  insertText(text) {
    return this.evaluate((t) => { document.execCommand('insertText', false, t); }, text);
  }

  // One /actions with one key source.
  burst(keys) { return this.keys(burstActions(keys)); }

  async screenshot() { return Buffer.from(await this.cmd('GET', '/screenshot'), 'base64'); }
  problems() { return this.evaluate(recorded); }
  async bringToFront() {
    await this.cmd('GET', '/window');
  }

  async openTab() {
    const { handle } = await this.cmd('POST', '/window/new', { type: 'window' });
    const tab = new Page(this.driver, this.base);
    Object.assign(tab, { session: this.session, shared: this.shared, handle, tabOf: this });
    await tab.resize(...this.size);
    tab.size = this.size;
    return tab;
  }

  async close() {
    if (this.closed) return;
    this.closed = true;
    if (this.tabOf) {
      await this.cmd('DELETE', '/window');
      this.shared.current = null;
      return;
    }
    try {
      await this.cmd('DELETE', '');
    } finally {
      this.driver.kill();
      this.onClose?.();
    }
  }
}
