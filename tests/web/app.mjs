// The page as an app: its manifest and icons (and Chromium's verdict that it installs), the
// service worker that starts it offline after one visit, and two builds deployed in turn to
// one origin, never mixed. Offline is the server gone: every engine's page then has nothing
// but what its worker kept. Each engine is driven through its module in drivers/.
//
//   node tests/web/app.mjs [--engine chromium|firefox|webkit] --site build-web/site
//                          --next-site build-web/site-next
//
// --next-site is the same program built with the main window's caption changed (tests.cmake).
// Exit code 77 when the engine is not installed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { engineAndOptions, serve } from './lib.mjs';
import { DONE, GET, MAIN, MAIN_EDIT, OFFERED_NAME, PRODUCT, eventually } from './program.mjs';

const HERE = path.dirname(new URL(import.meta.url).pathname);
const { driver, options } = await engineAndOptions({
  site: { type: 'string', default: path.join(HERE, '../../build-web/site') },
  'next-site': { type: 'string', default: path.join(HERE, '../../build-web/site-next') },
});
const NEXT_MAIN = `${MAIN} 2`;

// The build id that make_worker.py stamped into a site's page.
function buildOf(site) {
  return readFileSync(path.join(site, 'sw.js'), 'utf8').match(/^var BUILD = '([0-9a-f]+)';$/m)[1];
}
const BUILD = buildOf(options.site);
const NEXT_BUILD = buildOf(options['next-site']);
// The files that a build's worker keeps (its table in sw.js).
const FILE_COUNT = readFileSync(path.join(options.site, 'sw.js'), 'utf8').match(/^  '[^']+': /gm).length;

let browser;
before(async () => { browser = await driver.launch(); });
after(async () => { await browser?.close(); });

// One origin whose server can go away (offline) and come back with another site (a deploy).
class Origin {
  async start(roots) {
    this.server = await serve(roots.map((r) => path.resolve(r)), { inject: driver.inject, port: this.port ?? 0 });
    this.url = this.server.url;
    this.port = Number(new URL(this.url).port);
  }
  async stop() {
    await this.server?.close();
    this.server = null;
  }
}

// The main window is there and running: its caption, and the build of the script and the
// WebAssembly that the page loaded (from the URLs it asked for).
async function running(page, caption) {
  return eventually(async () => {
    const [window] = await page.locate('dialog', caption);
    assert.ok(window && window.height > 0, `the window ${caption} is there`);
    const builds = await page.evaluate(() => {
      const names = performance.getEntriesByType('resource').map((e) => e.name)
        .filter((n) => /ProductDemo\.(js|wasm)\?v=/.test(n));
      return names.map((n) => [n.match(/ProductDemo\.(js|wasm)/)[1], new URL(n).searchParams.get('v')]);
    });
    assert.deepEqual([...new Set(builds.map(([kind]) => kind))].sort(), ['js', 'wasm'],
                     'the page asked for one script and one WebAssembly');
    const ids = [...new Set(builds.map(([, id]) => id))];
    assert.equal(ids.length, 1, `one build's files, not ${ids.join(' and ')}`);
    return ids[0];
  }, 10000);
}

async function center(page, role, name, within) {
  const [found] = await page.locate(role, name, within && ['dialog', within]);
  assert.ok(found, `${role} ${name} is there`);
  return [found.x + found.width / 2, found.y + found.height / 2];
}

// A whole request: the button, the product window's confirm, the name back in the main window.
async function request(page, caption = MAIN) {
  await page.click(...await center(page, 'button', GET, caption));
  await eventually(() => center(page, 'button', DONE, PRODUCT), 5000);
  await page.click(...await center(page, 'button', DONE, PRODUCT));
  await eventually(async () => {
    const [edit] = await page.locate('textbox', MAIN_EDIT, ['dialog', caption]);
    assert.equal(edit?.value, OFFERED_NAME);
  }, 5000);
}

// Waits until the page's worker is active, controls the page and has kept build's files.
async function kept(page, build) {
  await eventually(async () => {
    const state = await page.evaluate(async (name) => {
      const registration = await navigator.serviceWorker.getRegistration();
      return {
        controlled: !!navigator.serviceWorker.controller,
        settled: !!registration?.active && !registration.installing && !registration.waiting,
        caches: await caches.keys(),
        files: (await caches.has(name)) ? (await (await caches.open(name)).keys()).length : 0,
      };
    }, `productdemo-${build}`);
    assert.ok(state.controlled, 'a service worker controls the page');
    assert.ok(state.settled, 'the worker is active, with none installing or waiting');
    assert.ok(state.caches.includes(`productdemo-${build}`), `build ${build} kept: ${state.caches}`);
    assert.equal(state.files, FILE_COUNT, `the files of build ${build}`);
  }, 15000);
}

describe('installable', () => {
  test('the manifest names the app and its icons, and the icons are of their sizes', async () => {
    const origin = new Origin();
    await origin.start([options.site]);
    const page = await browser.newPage();
    try {
      await page.goto(origin.url);
      await running(page, MAIN);
      const found = await page.evaluate(async () => {
        const link = document.querySelector('link[rel=manifest]');
        const manifest = await (await fetch(link.href)).json();
        const icons = [];
        for (const icon of manifest.icons) {
          const bitmap = await createImageBitmap(await (await fetch(new URL(icon.src, link.href))).blob());
          icons.push({ ...icon, drawn: `${bitmap.width}x${bitmap.height}` });
        }
        const themes = [...document.querySelectorAll('meta[name=theme-color]')]
          .map((m) => [m.media, m.content]);
        return { manifest, icons, themes, lang: document.documentElement.lang, title: document.title };
      });
      const { manifest } = found;
      assert.equal(manifest.name, 'ProductDemo');
      assert.equal(manifest.short_name, 'ProductDemo');
      assert.equal(manifest.start_url, './');
      assert.equal(manifest.scope, './');
      assert.equal(manifest.display, 'standalone');
      assert.equal(manifest.lang, found.lang);
      assert.equal(manifest.theme_color, manifest.background_color);
      for (const icon of found.icons) assert.equal(icon.drawn, icon.sizes, icon.src);
      assert.deepEqual(found.icons.map((i) => [i.sizes, i.purpose ?? 'any']).sort(),
                       [['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']]);
      // The frame's colour for each scheme, the light one as the manifest has it.
      assert.deepEqual(found.themes.map(([media]) => media).sort(),
                       ['(prefers-color-scheme: dark)', '(prefers-color-scheme: light)']);
      assert.equal(found.themes.find(([media]) => media.includes('light'))[1], manifest.theme_color);
      assert.deepEqual(await page.problems(), []);
    } finally {
      await page.close();
      await origin.stop();
    }
  });

  test("Chromium finds nothing that keeps the page from being installed", async (t) => {
    if (driver.engine !== 'chromium') {
      t.skip('only Chromium reports why a page would not install (DevTools Page.getInstallabilityErrors)');
      return;
    }
    const origin = new Origin();
    await origin.start([options.site]);
    const page = await browser.newPage();
    try {
      await page.goto(origin.url);
      await running(page, MAIN);
      const cdp = await page.context.newCDPSession(page.page);
      const { errors: manifestErrors } = await cdp.send('Page.getAppManifest');
      assert.deepEqual(manifestErrors, []);
      // A test's browser context is incognito, which no page can leave.
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors.filter((e) => e.errorId !== 'in-incognito'), []);
    } finally {
      await page.close();
      await origin.stop();
    }
  });
});

describe('offline', () => {
  test('after one visit, a reload and a new tab start the program with the server gone, and a request works', async () => {
    const origin = new Origin();
    await origin.start([options.site]);
    const page = await browser.newPage();
    try {
      await page.goto(origin.url);
      assert.equal(await running(page, MAIN), BUILD);
      await kept(page, BUILD);
      await origin.stop();
      await page.goto(origin.url);
      assert.equal(await running(page, MAIN), BUILD);
      await request(page);
      const tab = await page.openTab();
      try {
        await tab.goto(origin.url);
        assert.equal(await running(tab, MAIN), BUILD);
        await request(tab);
      } finally {
        await tab.close();
      }
    } finally {
      await page.close();
      await origin.stop();
    }
  });
});

describe('the worker comes once the program runs', () => {
  test('not while the WebAssembly is still arriving, though the page has loaded; then it keeps the build', async () => {
    let release;
    const arriving = new Promise((resolve) => { release = resolve; });
    const asked = [];
    const server = await serve([path.resolve(options.site)], {
      inject: driver.inject,
      hold: (file) => { asked.push(file); return file.endsWith('.wasm') ? arriving : undefined; },
    });
    const page = await browser.newPage();
    try {
      await page.goto(server.url);
      await eventually(async () => assert.equal(await page.evaluate(() => document.readyState), 'complete'), 5000);
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.equal(await page.evaluate(async () => !!(await navigator.serviceWorker.getRegistration())), false,
                   'no worker while the program has not run');
      assert.ok(!asked.includes('/sw.js'), `the worker was asked for: ${asked.join(', ')}`);
      release();
      assert.equal(await running(page, MAIN), BUILD);
      await kept(page, BUILD);
    } finally {
      release();
      await page.close();
      await server.close();
    }
  });
});

describe('deploy', () => {
  test('a new build runs by the second load after its deploy, and no load mixes two builds', async () => {
    const origin = new Origin();
    await origin.start([options.site]);
    const page = await browser.newPage();
    try {
      await page.goto(origin.url);
      await running(page, MAIN);
      await kept(page, BUILD);
      await origin.stop();
      await origin.start([options['next-site']]);
      // The first load after the deploy runs either build, whole; the second the new one.
      await page.goto(origin.url);
      const first = await running(page, await eventually(async () => {
        const [old] = await page.locate('dialog', MAIN);
        const [next] = await page.locate('dialog', NEXT_MAIN);
        assert.ok(old || next, 'a main window is there');
        return old ? MAIN : NEXT_MAIN;
      }, 10000));
      assert.ok([BUILD, NEXT_BUILD].includes(first));
      await kept(page, NEXT_BUILD);
      await page.goto(origin.url);
      assert.equal(await running(page, NEXT_MAIN), NEXT_BUILD);
      await request(page, NEXT_MAIN);
      // The new build offline too.
      await origin.stop();
      await page.goto(origin.url);
      assert.equal(await running(page, NEXT_MAIN), NEXT_BUILD);
    } finally {
      await page.close();
      await origin.stop();
    }
  });

  test('a deploy caught halfway (the new page and worker, the old WebAssembly) leaves the old build running', async () => {
    const half = mkdtempSync(path.join(os.tmpdir(), 'pd-half-deploy-'));
    cpSync(options['next-site'], half, { recursive: true });
    cpSync(path.join(options.site, 'ProductDemo.wasm'), path.join(half, 'ProductDemo.wasm'));
    const origin = new Origin();
    await origin.start([options.site]);
    const page = await browser.newPage();
    try {
      await page.goto(origin.url);
      await running(page, MAIN);
      await kept(page, BUILD);
      await origin.stop();
      await origin.start([half]);
      for (let load = 0; load < 3; load++) {
        await page.goto(origin.url);
        assert.equal(await running(page, MAIN), BUILD, `load ${load + 1} after the half deploy`);
        const caches = await page.evaluate(() => caches.keys());
        assert.ok(!caches.includes(`productdemo-${NEXT_BUILD}`), 'the half build was not kept');
      }
      await request(page);
    } finally {
      await page.close();
      await origin.stop();
      rmSync(half, { recursive: true, force: true });
    }
  });
});

describe('without a service worker', () => {
  // A browser that offers none (plain http on another host), and one whose registration fails
  // (here: no sw.js on the server).
  const CASES = [
    ['a browser that offers none', (dir) => {
      const file = path.join(dir, 'index.html');
      writeFileSync(file, readFileSync(file, 'utf8')
        .replace(/<head>/i, '$&<script>delete Navigator.prototype.serviceWorker;</script>'));
    }],
    ['a registration that fails', (dir) => rmSync(path.join(dir, 'sw.js'))],
  ];
  for (const [name, change] of CASES) {
    test(`${name}: the page works online`, async () => {
      const dir = mkdtempSync(path.join(os.tmpdir(), 'pd-no-worker-'));
      cpSync(options.site, dir, { recursive: true });
      change(dir);
      const origin = new Origin();
      await origin.start([dir]);
      const page = await browser.newPage();
      try {
        await page.goto(origin.url);
        await running(page, MAIN);
        await request(page);
        await page.goto(origin.url);
        await running(page, MAIN);
        // The browser's own word on the failed registration is expected.
        const problems = (await page.problems()).filter((p) => !/sw\.js|fetching the script/.test(p));
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        await origin.stop();
        rmSync(dir, { recursive: true, force: true });
      }
    });
  }
});
