// The web program beside bench/reference_web/ (the same two windows written straight on the
// DOM), in the same headless Chromium, interleaved: the page's weight, the time from navigation
// to the first window, one open-confirm cycle, and the page's own answer to each of its two
// clicks. Every run starts its own browser; each figure is the median over the runs of each
// run's median, with the spread of the runs' ratios. Writes a Markdown report; bench/run-web.sh
// runs it.
//
//   node bench/web_bench.mjs --ours SITE --reference DIR [--reference DIR] --out FILE
//                            [--runs 3] [--loads 20] [--batches 10] [--cycles 20]
import { writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { launch, serve, weighPage } from '../tests/web/lib.mjs';

const { values: o } = parseArgs({
  options: {
    ours: { type: 'string', multiple: true }, reference: { type: 'string', multiple: true },
    out: { type: 'string' }, runs: { type: 'string', default: '3' }, loads: { type: 'string', default: '20' },
    batches: { type: 'string', default: '10' }, cycles: { type: 'string', default: '20' },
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
// For each figure and page, each run's median.
const results = Object.fromEntries(figures.map((f) => [f, { ours: [], reference: [] }]));
let weight;
let chromium;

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

async function run(number) {
  const browser = await launch();
  chromium = browser.version();
  try {
    if (number === 0) {
      say('Weighing both pages');
      weight = {};
      for (const w of who) weight[w] = await weighPage(browser, sites[w].url);
    }
    const firstWindow = async (w) => {
      // Each load in a fresh context, so that nothing is cached or compiled already.
      const context = await browser.newContext();
      try {
        const page = await context.newPage();
        await page.goto(sites[w].url);
        // The page's mark when the window is in the page, and the first paint with content
        // (the window's text is the first content either page paints).
        return await page.evaluate(() => Promise.all([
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
          }),
        ]));
      } finally {
        await context.close();
      }
    };
    say(`Run ${number + 1} of ${runs}: navigation to first window, ${loads} loads each`);
    const loadTimes = { ours: [], reference: [] };
    const paintTimes = { ours: [], reference: [] };
    for (let i = 0; i < 2; i++) for (const w of who) await firstWindow(w);
    for (let i = 0; i < loads; i++) {
      for (const w of who) {
        const [shown, painted] = await firstWindow(w);
        loadTimes[w].push(shown);
        paintTimes[w].push(painted);
      }
    }

    const tabs = {};
    for (const w of who) {
      const page = await (await browser.newContext({ viewport: { width: 1024, height: 768 } })).newPage();
      await page.goto(sites[w].url);
      await page.waitForFunction(() => performance.getEntriesByName('first-window').length > 0);
      await page.evaluate(watchProduct);
      const main = page.getByRole('dialog', { name: 'FrmMain', exact: true });
      const product = page.getByRole('dialog', { name: 'FrmProduct', exact: true });
      const at = async (locator) => {
        const b = await locator.boundingBox();
        return [b.x + b.width / 2, b.y + b.height / 2];
      };
      const get = await at(main.getByRole('button', { name: '获取产品名称', exact: true }));
      await page.mouse.click(...get);
      await product.waitFor();
      const done = await at(product.getByRole('button', { name: '确定', exact: true }));
      await page.mouse.click(...done);
      await product.waitFor({ state: 'detached' });
      const clickAndWait = async (point, what) => {
        await page.evaluate((w) => window.benchArm(w), what);
        await page.mouse.click(...point);
        await page.evaluate(() => window.benchPending);
      };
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
    say(`Run ${number + 1} of ${runs}: open-confirm cycles, ${batches} batches of ${cyclesPerBatch} each`);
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
      results.firstPaint[w].push(median(paintTimes[w]));
      for (const f of ['cycle', 'shown', 'gone']) results[f][w].push(median(batchTimes[f][w]));
    }
  } finally {
    await browser.close();
  }
}

try {
  for (let i = 0; i < runs; i++) await run(i);
} finally {
  for (const s of Object.values(sites)) await s.close();
}

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const ms = (v) => (v >= 1 ? `${v.toFixed(2)} ms` : `${(v * 1000).toFixed(0)} us`);
const rows = [];
const weightRow = (what, key) => rows.push(`| ${what} | ${kb(weight.ours[key])} | ${kb(weight.reference[key])} | ` +
  `${(weight.ours[key] / weight.reference[key]).toFixed(2)} | – |`);
weightRow('page weight: bytes of everything it loads, as stored', 'total');
weightRow('page weight, gzipped (level 9), as a server sends it compressed', 'gzip');
const row = (what, figure) => {
  const { ours, reference } = results[figure];
  const ratios = ours.map((v, i) => v / reference[i]);
  rows.push(`| ${what} | ${ms(median(ours))} | ${ms(median(reference))} | ${median(ratios).toFixed(2)} | ` +
    `${Math.min(...ratios).toFixed(2)} to ${Math.max(...ratios).toFixed(2)} |`);
};
row(`navigation to first window in the page (median of ${loads} loads a run)`, 'firstWindow');
row('navigation to first window painted (first-contentful-paint)', 'firstPaint');
row(`one open-confirm cycle, driver included (median of ${batches} batches of ${cyclesPerBatch} a run)`, 'cycle');
row('the page\'s answer to a click on 获取产品名称: click to the product window shown', 'shown');
row('the page\'s answer to a click on 确定: click to the product window gone', 'gone');

const cpu = os.cpus()[0]?.model ?? 'unknown CPU';
const report = [
  '# Web benchmarks',
  '',
  `Chromium ${chromium}, headless; ${cpu}, ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(1)} ` +
    'when the report was written. The reference (`bench/reference_web/`) is the same two windows written ' +
    'straight on the DOM; both pages are served uncompressed from 127.0.0.1, each load in a fresh browser ' +
    `context (nothing cached), the two measured in turn. ${runs} runs, each in a browser of its own: each time is ` +
    'the median over the runs of each run\'s median, the ratio the median of the runs\' ratios, the spread ' +
    'the lowest and highest of them. The machine is shared and noisy: read the ratios.',
  '',
  '| measure | ours | reference | ours/reference | spread of the runs |',
  '|---|---|---|---|---|',
  ...rows,
  '',
  'What each page loads:',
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
  '',
  'The cycle is driven as a user drives it: a mouse click on 获取产品名称, waiting until the product ' +
    'window shows, a click on 确定, waiting until it is gone. The driver waits on a promise that a ' +
    'MutationObserver in the page resolves when it sees the change, so it does not poll; the cycle still ' +
    'holds the driver\'s time to send input and hear back, the same for both. The last two rows are what the ' +
    'page itself took, from the trusted click event to the MutationObserver that saw the change.',
];
if (o.out) writeFileSync(o.out, report.join('\n') + '\n');
console.log(report.join('\n'));
