// The web program beside bench/reference_web/ (the same two windows written straight on the
// DOM), in the same headless Chromium, interleaved: the page's weight, the time from navigation
// to the first window, and one open-confirm cycle. Writes a Markdown report; bench/run-web.sh
// runs it.
//
//   node bench/web_bench.mjs --ours SITE --reference DIR [--reference DIR] --out FILE
//                            [--loads 20] [--batches 10] [--cycles 20]
import { writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { launch, serve, weighPage } from '../tests/web/lib.mjs';

const { values: o } = parseArgs({
  options: {
    ours: { type: 'string', multiple: true }, reference: { type: 'string', multiple: true },
    out: { type: 'string' }, loads: { type: 'string', default: '20' },
    batches: { type: 'string', default: '10' }, cycles: { type: 'string', default: '20' },
  },
});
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
const browser = await launch();
const chromium = browser.version();
const results = { weight: {}, firstWindow: { ours: [], reference: [] }, cycle: { ours: [], reference: [] },
  shown: { ours: [], reference: [] }, gone: { ours: [], reference: [] } };

try {
  say('Weighing both pages');
  for (const w of who) results.weight[w] = await weighPage(browser, sites[w].url);

  // Each load in a fresh context, so that nothing is cached or compiled already.
  const firstWindow = async (w) => {
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      await page.goto(sites[w].url);
      await page.waitForFunction(() => performance.getEntriesByName('first-window').length > 0);
      return await page.evaluate(() => performance.getEntriesByName('first-window')[0].startTime);
    } finally {
      await context.close();
    }
  };
  say(`Navigation to first window, ${loads} loads each`);
  for (let i = 0; i < 2; i++) for (const w of who) await firstWindow(w);
  for (let i = 0; i < loads; i++) for (const w of who) results.firstWindow[w].push(await firstWindow(w));

  // One tab per program for the cycles. The page notes when each trusted click happened and
  // when the product window came and went, so its own reaction can be told from the time the
  // driver takes to send input and notice the change.
  const tabs = {};
  for (const w of who) {
    const page = await (await browser.newContext({ viewport: { width: 1024, height: 768 } })).newPage();
    await page.goto(sites[w].url);
    await page.waitForFunction(() => performance.getEntriesByName('first-window').length > 0);
    await page.evaluate(() => {
      const product = () => [...document.querySelectorAll('[role=dialog]')].find((d) =>
        document.getElementById(d.getAttribute('aria-labelledby'))?.textContent === 'FrmProduct' && d.checkVisibility());
      window.benchLog = [];
      document.addEventListener('click', (e) => { if (e.isTrusted) window.benchLog.push(['click', e.timeStamp]); }, true);
      let shown = false;
      new MutationObserver(() => {
        const now = !!product();
        if (now !== shown) window.benchLog.push([now ? 'shown' : 'gone', performance.now()]);
        shown = now;
      }).observe(document.body, { childList: true, subtree: true, attributes: true });
    });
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
    tabs[w] = {
      page,
      async cycles(n) {
        await page.evaluate(() => { window.benchLog.length = 0; });
        const start = performance.now();
        for (let i = 0; i < n; i++) {
          await page.mouse.click(...get);
          await product.waitFor();
          await page.mouse.click(...done);
          await product.waitFor({ state: 'detached' });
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
        return { wall, shown: took.shown / n, gone: took.gone / n };
      },
    };
  }
  say(`Open-confirm cycles, ${batches} batches of ${cyclesPerBatch} each`);
  for (const w of who) await tabs[w].cycles(cyclesPerBatch);
  for (let i = 0; i < batches; i++) {
    for (const w of who) {
      const { wall, shown, gone } = await tabs[w].cycles(cyclesPerBatch);
      results.cycle[w].push(wall);
      results.shown[w].push(shown);
      results.gone[w].push(gone);
    }
  }
} finally {
  await browser.close();
  for (const s of Object.values(sites)) await s.close();
}

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const ms = (v) => (v >= 1 ? `${v.toFixed(1)} ms` : `${(v * 1000).toFixed(0)} us`);
const rows = [];
const row = (what, ours, ref, fmt) => rows.push(`| ${what} | ${fmt(ours)} | ${fmt(ref)} | ${(ours / ref).toFixed(2)} |`);
row('page weight: bytes of everything it loads', results.weight.ours.total, results.weight.reference.total, kb);
row(`navigation to first window, median of ${loads} loads`, median(results.firstWindow.ours),
  median(results.firstWindow.reference), ms);
row(`one open-confirm cycle, median of ${batches} batches of ${cyclesPerBatch}`, median(results.cycle.ours),
  median(results.cycle.reference), ms);
row('of it, the page\'s own answer: click on 获取产品名称 to the product window shown',
  median(results.shown.ours), median(results.shown.reference), ms);
row('of it, the page\'s own answer: click on 确定 to the product window gone',
  median(results.gone.ours), median(results.gone.reference), ms);

const cpu = os.cpus()[0]?.model ?? 'unknown CPU';
const report = [
  '# Web benchmarks',
  '',
  `Chromium ${chromium}, headless; ${cpu}, ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(1)} ` +
    'when the report was written. The reference (`bench/reference_web/`) is the same two windows written ' +
    'straight on the DOM; both pages are served uncompressed from 127.0.0.1, each load in a fresh browser ' +
    'context (nothing cached), the two measured in turn. The machine is shared and noisy: read the ratios.',
  '',
  '| measure | ours | reference | ours/reference |',
  '|---|---|---|---|',
  ...rows,
  '',
  'What each page loads:',
  '',
  '| file | ours | reference |',
  '|---|---|---|',
  ...(() => {
    const names = (w) => new Map(results.weight[w].files.map(([u, b]) => [new URL(u).pathname, b]));
    const ours = names('ours');
    const ref = names('reference');
    return [...new Set([...ours.keys(), ...ref.keys()])].map((n) =>
      `| \`${n}\` | ${ours.has(n) ? ours.get(n) : ''} | ${ref.has(n) ? ref.get(n) : ''} |`);
  })(),
  '',
  'The cycle is driven as a user drives it: a mouse click on 获取产品名称, waiting until the product ' +
    'window shows, a click on 确定, waiting until it is gone. Most of its time is the driver\'s ' +
    '(sending input, noticing the change), the same for both; the last two rows are what the page itself took, ' +
    'from the trusted click event to the change of the page that answers it.',
];
if (o.out) writeFileSync(o.out, report.join('\n') + '\n');
console.log(report.join('\n'));
