// Keys at machine speed, as a barcode scanner or a fast typist sends them: each key reaches the
// control that has the focus when its turn comes, as a desktop's message queue gives it. Real
// input in the system's Chromium, two ways: Playwright's keyboard without delay (each key sent
// once the one before was delivered), and a burst of DevTools input events sent back to back
// without waiting for any answer.
//
//   node tests/web/keys.mjs --site build-web/site
//
// Exit code 77 when Chromium is not installed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { CHROMIUM, SKIP, haveChromium, launch, serve } from './lib.mjs';

const HERE = path.dirname(new URL(import.meta.url).pathname);
const { values: options } = parseArgs({
  options: { site: { type: 'string', multiple: true, default: [path.join(HERE, '../../build-web/site')] } },
  strict: false,
});
if (!haveChromium()) {
  console.log(`SKIP: no Chromium at ${CHROMIUM} (apt-get install chromium)`);
  process.exit(SKIP);
}

const ROUNDS = 10;
const MAIN_EDIT = '产品名称：';
const PRODUCT_EDIT = '请输入产品名称：';

let browser;
let site;
before(async () => {
  site = await serve(options.site.map((s) => path.resolve(s)));
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await site?.close();
});

// The DevTools key events of one key: a character, or a named key.
const NAMED = {
  Tab: { key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9 },
  Space: { key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: ' ' },
  Enter: { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' },
};
function keyEvents(key) {
  const named = NAMED[key];
  const down = named ?? { key, text: key,
    code: /[a-z]/i.test(key) ? `Key${key.toUpperCase()}` : /\d/.test(key) ? `Digit${key}` : '',
    windowsVirtualKeyCode: key.toUpperCase().charCodeAt(0) };
  const base = { key: down.key, code: down.code, windowsVirtualKeyCode: down.windowsVirtualKeyCode };
  return [{ type: down.text ? 'keyDown' : 'rawKeyDown', ...down, unmodifiedText: down.text }, { type: 'keyUp', ...base }];
}

// How the keys are sent: each of `keys` is a named key or a string of characters.
const SENDERS = {
  async playwright(page, keys) {
    for (const key of keys) {
      if (NAMED[key]) await page.keyboard.press(key);
      else await page.keyboard.type(key);
    }
  },
  async burst(page, keys, cdp) {
    const events = keys.flatMap((key) => (NAMED[key] ? [key] : [...key]).flatMap(keyEvents));
    await Promise.all(events.map((event) => cdp.send('Input.dispatchKeyEvent', event)));
  },
};

async function withPage(body) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  try {
    const page = await context.newPage();
    const problems = [];
    page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') problems.push(m.text()); });
    page.on('pageerror', (e) => problems.push(e.message));
    await page.goto(site.url);
    await page.waitForFunction(() => performance.getEntriesByName('first-window').length > 0, null, { timeout: 15000 });
    const cdp = await context.newCDPSession(page);
    await body(page, cdp);
    assert.deepEqual(problems, [], 'the page reported problems');
  } finally {
    await context.close();
  }
}

const windowOf = (page, caption) => page.getByRole('dialog', { name: caption, exact: true });
const editOf = (page, caption, name) => windowOf(page, caption).getByRole('textbox', { name, exact: true });
const focusedName = (page) => page.evaluate(() => {
  const e = document.activeElement;
  return e && (e.labels?.[0]?.textContent || document.getElementById(e.getAttribute('aria-labelledby'))?.textContent ||
    e.textContent);
});

async function waitFocused(page, name) {
  await page.waitForFunction((n) => {
    const e = document.activeElement;
    const label = e && document.getElementById(e.getAttribute('aria-labelledby'));
    return (label ? label.textContent : e?.textContent) === n;
  }, name, { timeout: 5000 });
}

describe('keys at machine speed', { concurrency: 2 }, () => {
  for (const [how, send] of Object.entries(SENDERS)) {
    test(`a name, Tab and Space confirm ${ROUNDS} of ${ROUNDS} (${how})`, () => withPage(async (page, cdp) => {
      const outcomes = [];
      for (let round = 0; round < ROUNDS; round++) {
        const button = await windowOf(page, 'FrmMain').getByRole('button', { name: '获取产品名称' }).boundingBox();
        await page.mouse.click(button.x + button.width / 2, button.y + button.height / 2);
        await waitFocused(page, PRODUCT_EDIT);
        const name = `扫码${round}x`;
        await send(page, [name, 'Tab', 'Space'], cdp);
        // Whatever became of it: the product window gone and the name passed, or still there.
        await windowOf(page, 'FrmProduct').waitFor({ state: 'detached', timeout: 3000 }).catch(() => {});
        const still = await windowOf(page, 'FrmProduct').count();
        const passed = await editOf(page, 'FrmMain', MAIN_EDIT).inputValue();
        outcomes.push(still ? `round ${round}: the window stayed, its edit holds ` +
                              JSON.stringify(await editOf(page, 'FrmProduct', PRODUCT_EDIT).inputValue())
                            : passed === name ? 'confirmed' : `round ${round}: the main edit holds ${JSON.stringify(passed)}`);
        if (still) await page.getByRole('button', { name: 'Close' }).last().click();
        await windowOf(page, 'FrmProduct').waitFor({ state: 'detached' });
      }
      assert.deepEqual(outcomes, Array(ROUNDS).fill('confirmed'));
    }));

    test(`text typed right after Tab replaces what the Tab selected (${how})`, () => withPage(async (page, cdp) => {
      // The main window starts with the memo focused; Tab goes to the button, then to the edit,
      // which selects its text as it takes the focus.
      await send(page, ['Tab', 'Tab', 'Lathe9'], cdp);
      await page.waitForFunction(() => document.activeElement?.tagName === 'INPUT');
      assert.equal(await editOf(page, 'FrmMain', MAIN_EDIT).inputValue(), 'Lathe9');
      assert.equal(await page.locator('textarea').inputValue().then((t) => t.includes('Lathe')), false,
        'nothing of it went into the memo');
      // In the product window: the edit, Tab to the button, Tab back round to the edit.
      const button = await page.getByRole('button', { name: '获取产品名称' }).boundingBox();
      await page.mouse.click(button.x + button.width / 2, button.y + button.height / 2);
      await waitFocused(page, PRODUCT_EDIT);
      await send(page, ['Tab', 'Tab', 'Mill3', 'Tab', 'Enter'], cdp);
      await windowOf(page, 'FrmProduct').waitFor({ state: 'detached', timeout: 5000 });
      assert.equal(await editOf(page, 'FrmMain', MAIN_EDIT).inputValue(), 'Mill3');
      assert.equal(await focusedName(page), '获取产品名称');
    }));
  }
});
