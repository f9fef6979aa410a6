// The windows in the system's light and in its dark: the page, the windows' face, their title
// bars and the controls take the scheme, and every text keeps its contrast against what it is
// drawn on, in each engine. --shots DIR keeps a screenshot of each engine and scheme there.
//
//   node tests/web/colours.mjs [--engine chromium|firefox|webkit] --site build-web/site [--shots DIR]
//
// Exit code 77 when the engine is not installed.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { inflateSync } from 'node:zlib';
import { contrast, engineAndOptions, luminance, serve } from './lib.mjs';
import { GET, MAIN, PRODUCT, eventually } from './program.mjs';

const HERE = path.dirname(new URL(import.meta.url).pathname);
const { driver, options } = await engineAndOptions({
  site: { type: 'string', default: path.join(HERE, '../../build-web/site') },
  shots: { type: 'string' },
});

let site;
let browser;
before(async () => {
  site = await serve([path.resolve(options.site)], { inject: driver.inject });
  browser = await driver.launch();
});
after(async () => {
  await browser?.close();
  await site?.close();
});

// A screenshot's pixels (8-bit RGB or RGBA PNG, not interlaced) as { width, height, at(x, y) },
// at giving 'rgb(r, g, b)': what the engine drew, where a computed style may not say (WebKit
// paints a button by its GTK theme whatever its computed background).
function pixels(png) {
  const width = png.readUInt32BE(16);
  const height = png.readUInt32BE(20);
  const channels = { 2: 3, 6: 4 }[png[25]];
  assert.ok(png[24] === 8 && channels && png[28] === 0, 'an 8-bit RGB(A) PNG');
  const idat = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    if (png.toString('latin1', at + 4, at + 8) === 'IDAT') idat.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; i++) {
      const v = raw[y * (stride + 1) + 1 + i];
      const a = i >= channels ? out[y * stride + i - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? out[(y - 1) * stride + i - channels] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a :
        Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      out[y * stride + i] = (v + [0, a, b, (a + b) >> 1, paeth][filter]) & 255;
    }
  }
  return {
    width, height,
    at: (x, y) => {
      const i = Math.round(y) * stride + Math.round(x) * channels;
      return `rgb(${out[i]}, ${out[i + 1]}, ${out[i + 2]})`;
    },
  };
}

// The colours of the two windows as drawn: the product window open over the main one, which is
// then the inactive one.
async function colours(page) {
  return page.evaluate(() => {
    const style = (e, what = 'backgroundColor') => getComputedStyle(e)[what];
    const windows = [...document.querySelectorAll('.pd-window:not(.pd-hidden)')];
    const active = windows.find((w) => w.classList.contains('pd-active'));
    const inactive = windows.find((w) => !w.classList.contains('pd-active'));
    const edit = document.querySelector('.pd-edit');
    const label = document.querySelector('.pd-label');
    const button = active.querySelector('.pd-button');
    return {
      scheme: matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light',
      desk: style(document.body),
      face: style(inactive),
      activeTitle: [style(active.querySelector('.pd-titlebar')), style(active.querySelector('.pd-titlebar'), 'color')],
      inactiveTitle: [style(inactive.querySelector('.pd-titlebar')),
        style(inactive.querySelector('.pd-titlebar'), 'color')],
      edit: [style(edit), style(edit, 'color')],
      label: [style(inactive), style(label, 'color')],
      button: (({ x, y, width, height }) => ({ x, y, width, height }))(button.getBoundingClientRect()),
    };
  });
}

for (const scheme of ['light', 'dark']) {
  test(`the windows in the system's ${scheme}`, async () => {
    const page = await browser.newPage({ dark: scheme === 'dark' });
    try {
      await page.goto(site.url);
      const [button] = await eventually(async () => {
        const found = await page.locate('button', GET, ['dialog', MAIN]);
        assert.equal(found.length, 1);
        return found;
      }, 10000);
      await page.click(button.x + button.width / 2, button.y + button.height / 2);
      await eventually(async () => assert.equal((await page.locate('dialog', PRODUCT)).length, 1), 5000);
      const seen = await colours(page);
      assert.equal(seen.scheme, scheme, 'the page sees the system in its scheme');
      const light = scheme === 'light';
      // The grounds: light ones above a luminance of 0.6, dark ones below 0.2, the desk a
      // middle blue in light and a dark one in dark.
      for (const [name, ground] of [['face', seen.face], ['edit', seen.edit[0]]]) {
        const l = luminance(ground);
        assert.ok(light ? l > 0.6 : l < 0.2, `${name} ${ground} (luminance ${l.toFixed(2)}) in ${scheme}`);
      }
      assert.ok(luminance(seen.desk) < (light ? 0.3 : 0.06), `desk ${seen.desk}`);
      for (const name of ['activeTitle', 'inactiveTitle', 'edit', 'label']) {
        const [ground, text] = seen[name];
        const ratio = contrast(ground, text);
        assert.ok(ratio >= 4.5, `${name}: ${text} on ${ground} is ${ratio.toFixed(2)}:1`);
      }
      // A button shows where it is, as drawn: across its left edge, at mid height, its face or
      // its border stands out from the window's face beside it.
      // (WebKit's screenshot may show a frame from before the product window was painted:
      // a later one is taken then.)
      const shot = await eventually(async () => {
        const taken = await page.screenshot();
        const drawn = pixels(taken);
        const { x, y, height } = seen.button;
        const beside = drawn.at(x - 4, y + height / 2);
        const edge = Math.max(...[0, 1, 2, 3, 4].map((d) => contrast(drawn.at(x + d, y + height / 2), beside)));
        assert.ok(edge >= 1.3, `the button's edge on ${beside} is ${edge.toFixed(2)}:1`);
        return taken;
      }, 3000);
      // The active window stands out from the inactive one.
      assert.ok(contrast(seen.activeTitle[0], seen.inactiveTitle[0]) >= 1.5,
                `active ${seen.activeTitle[0]} and inactive ${seen.inactiveTitle[0]} title bars`);
      if (options.shots) {
        mkdirSync(options.shots, { recursive: true });
        writeFileSync(path.join(options.shots, `${driver.engine}-${scheme}.png`), shot);
      }
      assert.deepEqual(await page.problems(), []);
    } finally {
      await page.close();
    }
  });
}
