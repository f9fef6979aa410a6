// Keys at machine speed, as a barcode scanner or a fast typist sends them: each key reaches the
// control that has the focus when its turn comes, as a desktop's message queue gives it; and
// input made in the page's first window before the program runs (the server holds the
// WebAssembly back meanwhile), handled in order once it runs. Real
// input in each engine, two ways: the engine's keyboard one key after the other without delay
// (press and type, each sent once the one before was delivered), and one burst of all the keys
// at once (burst: Chromium's DevTools input events sent back to back without waiting for any
// answer, one WebDriver BiDi input.performActions in Firefox, one WebDriver /actions in WebKit,
// each with all the keys in one key source and no pause).
//
//   node tests/web/keys.mjs [--engine chromium|firefox|webkit] --site build-web/site [--site MORE_ROOT]
//
// Exit code 77 when the engine is not installed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { browserAndSite, engineAndOptions, serve } from './lib.mjs';
import { ENDED, GET, MAIN, MAIN_EDIT, MEMO, PRODUCT, PRODUCT_EDIT, WORDS, eventually } from './program.mjs';

const HERE = path.dirname(new URL(import.meta.url).pathname);
const { driver, options } = await engineAndOptions({
  site: { type: 'string', multiple: true, default: [path.join(HERE, '../../build-web/site')] },
});

const ROUNDS = 10;
const SCANNED = '扫码';  // the start of each name: characters off the US keyboard
const { close: CLOSE } = WORDS['zh-Hans'];

const shared = browserAndSite(driver, options.site);

// How the keys are sent: each of `keys` is a key's name (Tab, Space, Enter) or a string of
// characters. The names start with characters off the US keyboard, which every engine's key
// actions type (Playwright's keyboard sends them as text input, as an input method would).
const SENDERS = {
  async steps(page, keys) {
    for (const key of keys) {
      if (['Tab', 'Space', 'Enter'].includes(key)) await page.press(key);
      else await page.type(key);
    }
  },
  burst: (page, keys) => page.burst(keys),
};

// The program's state as the page's DOM holds it: which windows show, the edits' texts, and
// the label (or text) of the control that has the focus.
function state(page) {
  return page.evaluate((main, product, mainEdit, productEdit) => {
    const label = (e) => document.getElementById(e?.getAttribute('aria-labelledby'))?.textContent;
    const win = (caption) => [...document.querySelectorAll('[role=dialog]')]
      .find((w) => label(w) === caption && w.checkVisibility()) ?? null;
    const edit = (caption, name) => [...(win(caption)?.querySelectorAll('input') ?? [])].find((e) => label(e) === name);
    const focus = document.activeElement;
    return {
      product: !!win(product),
      productText: edit(product, productEdit)?.value,
      mainText: edit(main, mainEdit)?.value,
      memo: win(main)?.querySelector('textarea')?.value,
      focused: label(focus) ?? focus?.textContent,
    };
  }, MAIN, PRODUCT, MAIN_EDIT, PRODUCT_EDIT);
}

async function clickOn(page, role, name, within) {
  const found = await page.locate(role, name, ['dialog', within]);
  assert.equal(found.length, 1, `${found.length} ${role}s named ${name} in ${within}`);
  const [box] = found;
  await page.click(box.x + box.width / 2, box.y + box.height / 2);
}

async function openProduct(page) {
  await clickOn(page, 'button', GET, MAIN);
  await eventually(async () => assert.equal((await state(page)).focused, PRODUCT_EDIT, 'the product edit has no focus'));
}

// Runs body on a fresh page of the program; fails on whatever the page reported meanwhile.
async function withPage(body) {
  const page = await shared.browser.newPage({ width: 1024, height: 768 });
  try {
    await page.goto(shared.site.url);
    await eventually(async () => assert.ok(await page.evaluate(
      () => performance.getEntriesByName('first-window').length > 0), 'no window came up'), 15000);
    await body(page);
    await new Promise((r) => setTimeout(r, 50));
    assert.deepEqual(await page.problems(), [], 'the page reported problems');
  } finally {
    await page.close();
  }
}

describe(`keys at machine speed (${options.engine})`, { concurrency: 2 }, () => {
  for (const how of Object.keys(SENDERS)) {
    test(`a name, Tab and Space confirm ${ROUNDS} of ${ROUNDS} (${how})`, () => withPage(async (page) => {
      const outcomes = [];
      for (let round = 0; round < ROUNDS; round++) {
        await openProduct(page);
        const name = `${SCANNED}${round}x`;
        await SENDERS[how](page, [name, 'Tab', 'Space']);
        // Whatever became of it: the product window gone and the name passed, or still there.
        const seen = await eventually(async () => {
          const s = await state(page);
          assert.equal(s.product, false);
          return s;
        }, 3000).catch(() => state(page));
        outcomes.push(seen.product ? `round ${round}: the window stayed, its edit holds ${JSON.stringify(seen.productText)}`
          : seen.mainText === name ? 'confirmed' : `round ${round}: the main edit holds ${JSON.stringify(seen.mainText)}`);
        if (seen.product) await clickOn(page, 'button', CLOSE, PRODUCT);
        await eventually(async () => assert.equal((await state(page)).product, false, 'the product window stays'));
      }
      assert.deepEqual(outcomes, Array(ROUNDS).fill('confirmed'));
    }));

    test(`text typed right after Tab replaces what the Tab selected (${how})`, () => withPage(async (page) => {
      // The main window starts with the memo focused; Tab goes to the button, then to the
      // edit, which selects its text as it takes the focus.
      await eventually(async () => assert.equal((await state(page)).memo, MEMO));
      await SENDERS[how](page, ['Tab', 'Tab', 'Lathe9']);
      await eventually(async () => assert.equal((await state(page)).mainText, 'Lathe9'));
      const main = await state(page);
      assert.equal(main.focused, MAIN_EDIT);
      assert.equal(main.memo, MEMO, 'nothing of it went into the memo');
      // In the product window: the edit, Tab to the button, Tab back round to the edit, Tab to
      // the button again and Enter on it.
      await openProduct(page);
      await SENDERS[how](page, ['Tab', 'Tab', 'Mill3', 'Tab', 'Enter']);
      await eventually(async () => assert.equal((await state(page)).product, false, 'the product window stays'), 5000);
      const back = await state(page);
      assert.equal(back.mainText, 'Mill3');
      assert.equal(back.focused, GET);
    }));
  }
});

// The same site from a server that holds ProductDemo.wasm back until the test lets it go: every
// request for it, the page's and the service worker's, which asks for the build's files once the
// page has loaded (in WebKit while the page's own request is still held).
let held;
let waiting = [];
const release = () => {
  for (const resolve of waiting) resolve();
  waiting = [];
};
before(async () => {
  held = await serve(options.site.map((s) => path.resolve(s)), {
    inject: driver.inject,
    hold: (file) => file.endsWith('.wasm') ? new Promise((resolve) => { waiting.push(resolve); }) : undefined,
  });
});
after(async () => {
  release();
  await held?.close();
});

const busy = (page) => page.evaluate(() => document.querySelectorAll('[aria-busy=true]').length === 1);

// Loads the page with the program held back, gives the first window `input` while it shows that
// the program is starting, then lets the program come and runs `check`.
async function beforeItRuns(input, check) {
  const page = await shared.browser.newPage({ width: 1024, height: 768 });
  try {
    await page.goto(held.url);
    assert.ok(await busy(page), 'the first window is busy before the program runs');
    await input(page);
    assert.ok(await busy(page), 'the program ran before the input was all made: the test shows nothing');
    release();
    // Up, or ended by what it was given.
    await eventually(async () => assert.ok(await page.evaluate(() => performance.getEntriesByName('first-window').length > 0 ||
      !document.querySelector('.pd-ended').hidden), 'the program did not come up'), 15000);
    await check(page);
    await new Promise((r) => setTimeout(r, 50));
    assert.deepEqual(await page.problems(), [], 'the page reported problems');
  } finally {
    release();
    await page.close();
  }
}

// bench/'s plain page has no window before its script runs.
const page = options.site.map((s) => path.join(s, 'index.html')).find((f) => existsSync(f));
const noFirstWindow = !readFileSync(page, 'utf8').includes('id="pd-first"') && 'the page brings no window of its own';

describe(`input before the program runs (${options.engine})`, { skip: noFirstWindow }, () => {
  for (const how of Object.keys(SENDERS)) {
    test(`Tab, Tab and a name reach the edit (${how})`, () => beforeItRuns(
      (page) => SENDERS[how](page, ['Tab', 'Tab', 'Lathe9']),
      async (page) => {
        await eventually(async () => assert.equal((await state(page)).mainText, 'Lathe9'));
        const main = await state(page);
        assert.equal(main.focused, MAIN_EDIT);
        assert.equal(main.memo, MEMO, 'nothing of it went into the memo');
      }));

    test(`a click on ${GET}, a name, Tab and Space confirm the name (${how})`, () => beforeItRuns(
      async (page) => {
        await clickOn(page, 'button', GET, MAIN);
        await SENDERS[how](page, [`${SCANNED}7x`, 'Tab', 'Space']);
      },
      async (page) => {
        await eventually(async () => {
          const s = await state(page);
          assert.deepEqual([s.product, s.mainText, s.focused], [false, `${SCANNED}7x`, GET]);
        }, 5000);
      }));
  }

  test('a click on the close box ends the program', () => beforeItRuns(
    (page) => clickOn(page, 'button', CLOSE, MAIN),
    async (page) => {
      await eventually(async () => assert.equal(await page.evaluate(
        () => document.querySelector('.pd-ended [role=status]')?.textContent), ENDED['zh-Hans'].status));
      assert.equal(await page.evaluate(() => document.querySelectorAll('.pd-window').length), 0);
    }));
});
