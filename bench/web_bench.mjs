// The web program beside bench/reference_web/ (the same two windows written straight on the
// DOM), in the same browser, interleaved: the page's weight, the time from navigation to the
// first window, one open-confirm cycle, and the page's own answer to each of its two clicks, in
// each engine that tests/web/drivers/ drives (Chromium, Firefox, WebKit). Every run starts its own
// browsers; each figure is the median over the runs of each run's median, with the spread of the
// runs' ratios. Writes a Markdown report; bench/run-web.sh runs it.
//
//   node bench/web_bench.mjs --ours SITE --reference DIR [--reference DIR] --out FILE
//                            [--engines chromium,firefox,webkit] [--runs 3] [--loads 20]
//                            [--batches 10] [--cycles 20]
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { launch, serve, weighPage } from '../tests/web/lib.mjs';
import { pageScript } from '../tests/web/drivers/common.mjs';

const { values: o } = parseArgs({
  options: {
    ours: { type: 'string', multiple: true }, reference: { type: 'string', multiple: true },
    out: { type: 'string' }, runs: { type: 'string', default: '3' }, loads: { type: 'string', default: '20' },
    batches: { type: 'string', default: '10' }, cycles: { type: 'string', default: '20' },
    engines: { type: 'string', default: 'chromium,firefox,webkit' },
  },
});
const runs = Number(o.runs);
const loads = Number(o.loads);
const batches = Number(o.batches);
const cyclesPerBatch = Number(o.cycles);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const say = (line) => process.stderr.write(line + '\n');

const sites = {
  ours: await serve(o.ours.map((s) => path.resolve(s))),
  reference: await serve(o.reference.map((s) => path.resolve(s))),
};
const who = ['ours', 'reference'];
const figures = ['firstWindow', 'firstPaint', 'cycle', 'shown', 'gone'];
let weight;
let chromium;

// The engines asked for: those that can run here, each with each run's median per figure and
// page, and those that cannot, with the reason.
const engines = [];
const absent = [];
for (const name of o.engines.split(',')) {
  const driver = await import(`../tests/web/drivers/${name}.mjs`);
  const why = driver.missing();
  if (why) absent.push([name, why]);
  else engines.push({ name, driver, noFigure: {}, failed: [], results: Object.fromEntries(figures.map((f) => [f, { ours: [], reference: [] }])) });
}

// Firefox rounds its clock to a jittered millisecond by default; the benchmark takes the fine one.
const FIREFOX_PREFS = { 'privacy.reduceTimerPrecision': false };

// The engine for one run: fresh(url, fn) loads url where nothing is cached or compiled yet and
// runs fn in the page; page() opens a tab for the cycles.
async function open(engine) {
  const { name, driver } = engine;
  const browser = await driver.launch(name === 'firefox' ? { prefs: FIREFOX_PREFS } : undefined);
  const page = () => browser.newPage({ width: 1024, height: 768 });
  if (name === 'firefox') {
    // A Firefox takes seconds to start: each load in a user context of its own (its own cache)
    // of one Firefox, as a Chromium context is.
    const firefox = await driver.launchFirefox(FIREFOX_PREFS);
    engine.version = `Firefox ${(await firefox.version()).replace(/^firefox\//i, '')}`;
    const fresh = async (url, fn) => {
      const context = await firefox.createBrowserContext();
      try {
        const tab = await context.newPage();
        await tab.setViewport({ width: 1280, height: 720 });
        await tab.goto(url);
        return await tab.evaluate(pageScript(fn, []));
      } finally {
        await context.close();
      }
    };
    return { fresh, page, close: async () => { await firefox.close(); await browser.close(); } };
  }
  // Chromium: a browser context of its own, at Playwright's default size. WebKit: a MiniBrowser
  // of its own (its automation session keeps nothing).
  const fresh = async (url, fn) => {
    const tab = await browser.newPage({ width: 1280, height: 720 });
    try {
      await tab.goto(url);
      return await tab.evaluate(fn);
    } finally {
      await tab.close();
    }
  };
  return { fresh, page, close: () => browser.close() };
}

// The page's mark when the window is in the page, and the first paint with content (the window's
// text is the first content either page paints); null for the paint where the engine reports
// none within 5 s.
function firstWindow() {
  return Promise.all([
    new Promise((resolve) => {
      const mark = () => performance.getEntriesByName('first-window')[0];
      if (mark()) resolve(mark().startTime);
      else new PerformanceObserver(() => mark() && resolve(mark().startTime)).observe({ type: 'mark' });
    }),
    new Promise((resolve) => {
      new PerformanceObserver((list) => {
        const paint = list.getEntriesByName('first-contentful-paint')[0];
        if (paint) resolve(paint.startTime);
      }).observe({ type: 'paint', buffered: true });
      setTimeout(() => resolve(null), 5000);
    }),
  ]);
}

// What the page sees of one cycle, recorded in the page itself: when each trusted click came,
// and when a MutationObserver saw the product window shown and gone. The driver waits on a
// promise that the observer resolves, not by polling the page.
function watchProduct() {
  const product = () => [...document.querySelectorAll('[role=dialog]')].find((d) =>
    document.getElementById(d.getAttribute('aria-labelledby'))?.textContent === 'FrmProduct' && d.checkVisibility());
  window.benchLog = [];
  document.addEventListener('click', (e) => { if (e.isTrusted) window.benchLog.push(['click', e.timeStamp]); }, true);
  let shown = false;
  let waiting = null;
  window.benchArm = (what) => {
    window.benchPending = new Promise((resolve) => { waiting = { what, resolve }; });
  };
  new MutationObserver(() => {
    const now = !!product();
    if (now === shown) return;
    shown = now;
    const what = now ? 'shown' : 'gone';
    window.benchLog.push([what, performance.now()]);
    if (waiting?.what === what) {
      waiting.resolve();
      waiting = null;
    }
  }).observe(document.body, { childList: true, subtree: true, attributes: true });
}

async function run(engine, number) {
  const { name, results } = engine;
  const browser = await open(engine);
  try {
    say(`Run ${number + 1} of ${runs}, ${name}: navigation to first window, ${loads} loads each`);
    const loadTimes = { ours: [], reference: [] };
    const paintTimes = { ours: [], reference: [] };
    for (let i = 0; i < 2; i++) for (const w of who) await browser.fresh(sites[w].url, firstWindow);
    for (let i = 0; i < loads; i++) {
      for (const w of who) {
        const [shown, painted] = await browser.fresh(sites[w].url, firstWindow);
        loadTimes[w].push(shown);
        if (painted === null) engine.noFigure.firstPaint = 'the engine reported no first-contentful-paint';
        else paintTimes[w].push(painted);
      }
    }

    const tabs = {};
    for (const w of who) {
      const page = await browser.page();
      await page.goto(sites[w].url);
      await page.evaluate(firstWindow);
      await page.evaluate(watchProduct);
      const at = async (role, label, within) => {
        const [b] = await page.locate(role, label, within);
        return [b.x + b.width / 2, b.y + b.height / 2];
      };
      const clickAndWait = async (point, what) => {
        await page.evaluate((w) => window.benchArm(w), what);
        await page.click(...point);
        await page.evaluate(() => window.benchPending);
      };
      const get = await at('button', '获取产品名称', ['dialog', 'FrmMain']);
      await clickAndWait(get, 'shown');
      const done = await at('button', '确定', ['dialog', 'FrmProduct']);
      await clickAndWait(done, 'gone');
      tabs[w] = async (n) => {
        await page.evaluate(() => { window.benchLog.length = 0; });
        const start = performance.now();
        for (let i = 0; i < n; i++) {
          await clickAndWait(get, 'shown');
          await clickAndWait(done, 'gone');
        }
        const wall = (performance.now() - start) / n;
        // click, shown, click, gone for each cycle
        const log = await page.evaluate(() => window.benchLog);
        const took = { shown: 0, gone: 0 };
        let clicked = null;
        for (const [what, t] of log) {
          if (what === 'click') clicked = t;
          else if (clicked !== null) { took[what] += t - clicked; clicked = null; }
        }
        return { cycle: wall, shown: took.shown / n, gone: took.gone / n };
      };
    }
    say(`Run ${number + 1} of ${runs}, ${name}: open-confirm cycles, ${batches} batches of ${cyclesPerBatch} each`);
    const batchTimes = { cycle: { ours: [], reference: [] }, shown: { ours: [], reference: [] }, gone: { ours: [], reference: [] } };
    for (const w of who) await tabs[w](cyclesPerBatch);
    for (let i = 0; i < batches; i++) {
      for (const w of who) {
        const times = await tabs[w](cyclesPerBatch);
        for (const f of ['cycle', 'shown', 'gone']) batchTimes[f][w].push(times[f]);
      }
    }
    for (const w of who) {
      results.firstWindow[w].push(median(loadTimes[w]));
      if (paintTimes[w].length) results.firstPaint[w].push(median(paintTimes[w]));
      for (const f of ['cycle', 'shown', 'gone']) results[f][w].push(median(batchTimes[f][w]));
    }
  } finally {
    await browser.close();
  }
}

try {
  // The weight is the same bytes in every engine: weighed once, in Chromium.
  if (engines.some((e) => e.name === 'chromium')) {
    say('Weighing both pages');
    const browser = await launch();
    try {
      chromium = browser.version();
      weight = {};
      for (const w of who) weight[w] = await weighPage(browser, sites[w].url);
    } finally {
      await browser.close();
    }
  }
  for (const e of engines) {
    if (e.name === 'chromium') e.version = `Chromium ${chromium}`;
    if (e.name === 'webkit') {
      e.version = `WebKitGTK ${execFileSync('dpkg-query', ['-W', '-f', '${Version}', 'webkit2gtk-driver'], { encoding: 'utf8' })}`;
    }
  }
  // Each run goes through every engine in turn. A run that fails is reported, and the others go on.
  for (let i = 0; i < runs; i++) {
    for (const e of engines) {
      try {
        await run(e, i);
      } catch (error) {
        e.failed.push(`run ${i + 1}: ${error.message.split('\n')[0]}`);
        say(`Run ${i + 1} of ${runs}, ${e.name} failed: ${error.message}`);
      }
    }
  }
} finally {
  for (const s of Object.values(sites)) await s.close();
}

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const ms = (v) => (v >= 1 ? `${v.toFixed(2)} ms` : `${(v * 1000).toFixed(0)} us`);
const tables = [];
for (const { name, version = name, results, noFigure, failed } of engines) {
  const rows = [];
  if (name === 'chromium') {
    const weightRow = (what, key) => rows.push(`| ${what} | ${kb(weight.ours[key])} | ${kb(weight.reference[key])} | ` +
      `${(weight.ours[key] / weight.reference[key]).toFixed(2)} | – |`);
    weightRow('page weight: bytes of everything it loads, as stored', 'total');
    weightRow('page weight, gzipped (level 9), as a server sends it compressed', 'gzip');
  }
  const row = (what, figure) => {
    if (noFigure[figure]) {
      rows.push(`| ${what} | – | – | no figure: ${noFigure[figure]} | – |`);
      return;
    }
    const { ours, reference } = results[figure];
    if (!ours.length) {
      rows.push(`| ${what} | – | – | no figure: no run came through | – |`);
      return;
    }
    const ratios = ours.map((v, i) => v / reference[i]);
    rows.push(`| ${what} | ${ms(median(ours))} | ${ms(median(reference))} | ${median(ratios).toFixed(2)} | ` +
      `${Math.min(...ratios).toFixed(2)} to ${Math.max(...ratios).toFixed(2)} |`);
  };
  row(`navigation to first window in the page (median of ${loads} loads a run)`, 'firstWindow');
  row('navigation to first window painted (first-contentful-paint)', 'firstPaint');
  row(`one open-confirm cycle, driver included (median of ${batches} batches of ${cyclesPerBatch} a run)`, 'cycle');
  row('the page\'s answer to a click on 获取产品名称: click to the product window shown', 'shown');
  row('the page\'s answer to a click on 确定: click to the product window gone', 'gone');
  tables.push(`## ${version}`, '', '| measure | ours | reference | ours/reference | spread of the runs |',
    '|---|---|---|---|---|', ...rows, '');
  if (failed.length) tables.push(`Runs that failed (${failed.length} of ${runs}; the figures are the others'):`, '',
    ...failed.map((f) => `- ${f}`), '');
}

const cpu = os.cpus()[0]?.model ?? 'unknown CPU';
const report = [
  '# Web benchmarks',
  '',
  `${engines.map((e) => e.version ?? e.name).join(', ')}; ${cpu}, ${os.cpus().length} cores, load ` +
    `${os.loadavg()[0].toFixed(1)} when the report was written. The reference (\`bench/reference_web/\`) is the ` +
    'same two windows written straight on the DOM; both pages are served uncompressed from 127.0.0.1, the two ' +
    'measured in turn in the same browser. Each load is in a fresh browser context (Chromium) or user context ' +
    '(Firefox), or in a MiniBrowser of its own (WebKit), so that nothing is cached or compiled. ' +
    `${runs} runs, each in browsers of its own, going through the engines in turn: each time is the median over ` +
    'the runs of each run\'s median, the ratio the median of the runs\' ratios, the spread the lowest and ' +
    'highest of them. The machine is shared and noisy: read the ratios.',
  '',
  ...absent.map(([name, why]) => `Not measured in ${name}: ${why}.`),
  ...(absent.length ? [''] : []),
  ...tables,
  ...(weight ? [
    'What each page loads (weighed in Chromium; the bytes are the same in every engine):',
    '',
    '| file | ours | reference |',
    '|---|---|---|',
    ...(() => {
      const names = (w) => new Map(weight[w].files.map(([u, b, g]) => [new URL(u).pathname, `${b} (${g} gzipped)`]));
      const ours = names('ours');
      const ref = names('reference');
      return [...new Set([...ours.keys(), ...ref.keys()])].map((n) =>
        `| \`${n}\` | ${ours.has(n) ? ours.get(n) : ''} | ${ref.has(n) ? ref.get(n) : ''} |`);
    })(),
    ''] : []),
  'The cycle is driven as a user drives it: a mouse click on 获取产品名称, waiting until the product ' +
    'window shows, a click on 确定, waiting until it is gone. The driver waits on a promise that a ' +
    'MutationObserver in the page resolves when it sees the change, so it does not poll; the cycle still ' +
    'holds the driver\'s time to send input and hear back, the same for both. The last two rows are what the ' +
    'page itself took, from the trusted click event to the MutationObserver that saw the change. WebKit ' +
    'gives its clock and its events\' times in whole milliseconds: its answers are averages over the ' +
    'cycles of a batch of such differences.',
];
if (o.out) writeFileSync(o.out, report.join('\n') + '\n');
console.log(report.join('\n'));
