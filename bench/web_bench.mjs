// The web program beside bench/reference_web/ (the same two windows written straight on the
// DOM), in the same browser, interleaved, in each engine that tests/web/drivers/ drives
// (Chromium, Firefox, WebKit): the site's weight; the first window, in the page and painted;
// the first answer (navigation to the product window shown, 获取产品名称 clicked the moment the
// main window shows); one open-confirm cycle; and the page's own answer to each of its two
// clicks. Both pages are timed by one rule: bench/probe.js, put first in each page's head.
// Every run starts its own browsers; each figure is the median over the runs of each run's
// median, with the spread of the runs' ratios. Writes a Markdown report (bench/run-web.sh runs
// it), and exits with 1 when a run failed, a dropped click among them.
//
//   node bench/web_bench.mjs --ours SITE --reference DIR [--reference DIR] --out FILE
//                            [--engines chromium,firefox,webkit] [--runs 3] [--loads 20]
//                            [--batches 10] [--cycles 20]
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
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

// Where each figure should stay, ours over the reference (the site: bytes, gzipped).
const AIMS = {
  firstPaint: { chromium: 1.25, firefox: 1.25, webkit: 1.25 },
  firstAnswer: { chromium: 1.25, firefox: 1.25, webkit: 2.0 },
  cycle: { chromium: 1.10, firefox: 1.10, webkit: 1.10 },
  shown: { chromium: 1.30, firefox: 1.30, webkit: 1.30 },
  gone: { chromium: 1.30, firefox: 1.30, webkit: 1.30 },
};
const SITE_AIM = 56000;

// How long a page may take to show its main window, and a click its product window, before the
// run fails.
const SHOW_WITHIN = 20000;
const ANSWER_WITHIN = 10000;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const say = (line) => process.stderr.write(line + '\n');

// (its comments left out: the page need not parse them)
const PROBE = readFileSync(new URL('./probe.js', import.meta.url), 'utf8').replace(/^\s*\/\/.*\n/gm, '');
const roots = { ours: o.ours.map((s) => path.resolve(s)), reference: o.reference.map((s) => path.resolve(s)) };
const who = ['ours', 'reference'];
const sites = {};
for (const w of who) sites[w] = await serve(roots[w], { inject: PROBE });
const figures = ['firstWindow', 'firstPaint', 'firstAnswer', 'click', 'fromClick', 'cycle', 'shown', 'gone'];
let weight;
let unweighed;  // why the pages could not be weighed
let chromium;

// The engines asked for: those that can run here, each with each run's median per figure and
// page, and those that cannot, with the reason.
const engines = [];
const absent = [];
for (const name of o.engines.split(',')) {
  const driver = await import(`../tests/web/drivers/${name}.mjs`);
  const why = driver.missing();
  if (why) absent.push([name, why]);
  else {
    engines.push({
      name, driver, failed: [], paintedBy: { ours: new Map(), reference: new Map() },
      results: Object.fromEntries(figures.map((f) => [f, { ours: [], reference: [] }])),
    });
  }
}

// Firefox rounds its clock to a jittered millisecond by default; the benchmark takes the fine one.
const FIREFOX_PREFS = { 'privacy.reduceTimerPrecision': false };

const timeout = (ms, what) => new Promise((resolve, reject) => {
  setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms).unref();
});

// Calls pdBench[name](...args) (bench/probe.js) in the page that tab is loading from url, as
// soon as that page is there: the navigation is not waited for, and while the page before is
// still there, the call is made again. A { failure } from the page fails the run.
async function probe(tab, url, name, ...args) {
  const deadline = Date.now() + SHOW_WITHIN;
  for (;;) {
    let result = 'elsewhere';
    try {
      result = await Promise.race([tab.evaluate((u, n, a) => (location.href !== u ? 'elsewhere' : new Promise((resolve) => {
        if (window.pdBench) resolve();
        else window.pdBenchReady = resolve;
      }).then(() => window.pdBench[n](...a))), url, name, args), timeout(SHOW_WITHIN + 5000, `${name} in ${url}`)]);
    } catch (error) {
      // the page before, going
      if (Date.now() > deadline) throw error;
    }
    if (result?.failure) throw new Error(result.failure);
    if (result !== 'elsewhere') return result;
    if (Date.now() > deadline) throw new Error(`${url} did not load within ${SHOW_WITHIN} ms`);
    await new Promise((r) => setTimeout(r, 2));
  }
}

// The engine for one run: fresh(fn) gives fn a tab where nothing is cached or compiled yet, as
// { navigate(url) (not waiting for the page), evaluate(fn, ...args), click(x, y) }, and closes
// it after; page() opens a tab for the cycles (the tests' driver's page).
async function open(engine) {
  const { name, driver } = engine;
  const browser = await driver.launch(name === 'firefox' ? { prefs: FIREFOX_PREFS }
    : name === 'webkit' ? { pageLoadStrategy: 'none' } : undefined);
  const page = () => browser.newPage({ width: 1024, height: 768 });
  if (name === 'firefox') {
    // A Firefox takes seconds to start: each load in a user context of its own (its own cache)
    // of one Firefox, as a Chromium context is.
    const firefox = await driver.launchFirefox(FIREFOX_PREFS);
    engine.version = `Firefox ${(await firefox.version()).replace(/^firefox\//i, '')}`;
    const fresh = async (fn) => {
      const context = await firefox.createBrowserContext();
      try {
        const tab = await context.newPage();
        await tab.setViewport({ width: 1280, height: 720 });
        return await fn({
          navigate: (url) => tab.mainFrame().browsingContext.navigate(url, 'none'),
          evaluate: (f, ...args) => tab.evaluate(pageScript(f, args)),
          click: (x, y) => tab.mouse.click(x, y),
        });
      } finally {
        await context.close();
      }
    };
    const navigate = (tab, url) => tab.page.mainFrame().browsingContext.navigate(url, 'none');
    return { fresh, page, navigate, close: async () => { await firefox.close(); await browser.close(); } };
  }
  // Chromium: a browser context of its own, at Playwright's default size. WebKit: a MiniBrowser
  // of its own (its automation session keeps nothing), whose WebDriver does not wait for loads.
  const navigate = name === 'chromium' ? (tab, url) => tab.page.goto(url, { waitUntil: 'commit' }) : (tab, url) => tab.goto(url);
  const fresh = async (fn) => {
    const tab = await browser.newPage({ width: 1280, height: 720 });
    try {
      return await fn({
        navigate: (url) => navigate(tab, url),
        evaluate: (f, ...args) => tab.evaluate(f, ...args),
        click: (x, y) => tab.click(x, y),
      });
    } finally {
      await tab.close();
    }
  };
  return { fresh, page, navigate, close: () => browser.close() };
}

// One load to the first window: { inPage, painted, by }.
const firstWindow = (tab, url) => tab.navigate(url).then(() => probe(tab, url, 'firstWindow', SHOW_WITHIN));

// One load to the first answer: the mouse clicks 获取产品名称 as soon as the main window shows;
// { shown, click }, the product window shown and the click's event, from navigation.
async function firstAnswer(tab, url) {
  await tab.navigate(url);
  const { x, y } = await probe(tab, url, 'mainButton', SHOW_WITHIN);
  await tab.click(x, y);
  return probe(tab, url, 'productShown', ANSWER_WITHIN);
}

async function run(engine, number) {
  const { name, results, paintedBy } = engine;
  const browser = await open(engine);
  try {
    say(`Run ${number + 1} of ${runs}, ${name}: the first window and the first answer, ${loads} loads each`);
    const times = { ours: {}, reference: {} };
    for (const w of who) for (const f of ['firstWindow', 'firstPaint', 'firstAnswer', 'click', 'fromClick']) times[w][f] = [];
    for (let i = 0; i < 2; i++) for (const w of who) await browser.fresh((tab) => firstWindow(tab, sites[w].url));
    for (let i = 0; i < loads; i++) {
      for (const w of who) {
        const { inPage, painted, by } = await browser.fresh((tab) => firstWindow(tab, sites[w].url));
        times[w].firstWindow.push(inPage);
        times[w].firstPaint.push(painted);
        paintedBy[w].set(by, (paintedBy[w].get(by) ?? 0) + 1);
      }
      for (const w of who) {
        const { shown, click } = await browser.fresh((tab) => firstAnswer(tab, sites[w].url));
        times[w].firstAnswer.push(shown);
        if (click !== null) {
          times[w].click.push(click);
          times[w].fromClick.push(shown - click);
        }
      }
    }

    const tabs = {};
    for (const w of who) {
      const page = await browser.page();
      const url = sites[w].url;
      await browser.navigate(page, url);
      await probe(page, url, 'firstWindow', SHOW_WITHIN);
      await page.evaluate(() => window.pdBench.watch());
      const at = async (role, label, within) => {
        const [b] = await page.locate(role, label, within);
        if (!b) throw new Error(`${w}: no ${role} ${label} in the ${within.join(' ')} to click`);
        return [b.x + b.width / 2, b.y + b.height / 2];
      };
      const clickAndWait = async (point, what) => {
        await page.evaluate((w) => window.pdBench.arm(w), what);
        await page.click(...point);
        const result = await page.evaluate(() => window.pdBench.pending);
        if (result?.failure) throw new Error(result.failure);
      };
      const get = await at('button', '获取产品名称', ['dialog', 'FrmMain']);
      await clickAndWait(get, 'shown');
      const done = await at('button', '确定', ['dialog', 'FrmProduct']);
      await clickAndWait(done, 'gone');
      tabs[w] = async (n) => {
        await page.evaluate(() => { window.pdBench.log.length = 0; });
        const start = performance.now();
        for (let i = 0; i < n; i++) {
          await clickAndWait(get, 'shown');
          await clickAndWait(done, 'gone');
        }
        const wall = (performance.now() - start) / n;
        // click, shown, click, gone for each cycle
        const log = await page.evaluate(() => window.pdBench.log);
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
    for (const w of who) for (const f of ['cycle', 'shown', 'gone']) times[w][f] = [];
    for (const w of who) await tabs[w](cyclesPerBatch);
    for (let i = 0; i < batches; i++) {
      for (const w of who) {
        const t = await tabs[w](cyclesPerBatch);
        for (const f of ['cycle', 'shown', 'gone']) times[w][f].push(t[f]);
      }
    }
    // Only a run that came through counts.
    for (const w of who) for (const f of figures) if (times[w][f].length) results[f][w].push(median(times[w][f]));
  } finally {
    await browser.close();
  }
}

try {
  // The weight is the same bytes in every engine: weighed once, in Chromium, as served without
  // the probe.
  if (engines.some((e) => e.name === 'chromium')) {
    say('Weighing both pages');
    const browser = await launch();
    try {
      chromium = browser.version();
      const weighed = {};
      for (const w of who) {
        const plain = await serve(roots[w]);
        try {
          weighed[w] = await weighPage(browser, plain.url);
        } finally {
          await plain.close();
        }
      }
      weight = weighed;
    } catch (error) {
      unweighed = error.message.split('\n')[0];
      say(`The pages could not be weighed: ${error.message}`);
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
        say(`Run ${i + 1} of ${runs}, ${e.name} FAILED: ${error.message}`);
      }
    }
  }
} finally {
  for (const s of Object.values(sites)) await s.close();
}

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const ms = (v) => (v >= 1 ? `${v.toFixed(2)} ms` : `${(v * 1000).toFixed(0)} us`);
const met = (ratio, aim) => (aim === undefined ? '–' : `≤ ${aim.toFixed(2)}: ${ratio <= aim ? 'met' : '**not met**'}`);

// Each figure per engine: { ours, reference, ratio, low, high } or null where no run came through.
const figure = (e, f) => {
  const { ours, reference } = e.results[f];
  if (!ours.length || ours.length !== reference.length) return null;
  const ratios = ours.map((v, i) => v / reference[i]);
  return { ours: median(ours), reference: median(reference), ratio: median(ratios),
           low: Math.min(...ratios), high: Math.max(...ratios) };
};

const ROWS = [
  ['firstPaint', 'first window painted'],
  ['firstWindow', 'first window in the page'],
  ['firstAnswer', 'first answer: navigation to the product window shown'],
  ['cycle', 'one open-confirm cycle, driver included'],
  ['shown', 'answer to a click on 获取产品名称'],
  ['gone', 'answer to a click on 确定'],
];

const summary = ['| ours/reference | ' + engines.map((e) => e.version ?? e.name).join(' | ') + ' |',
  '|---|' + engines.map(() => '---|').join('')];
for (const [f, what] of ROWS) {
  summary.push(`| ${what} | ` + engines.map((e) => {
    const v = figure(e, f);
    if (!v) return 'no run came through';
    return `${v.ratio.toFixed(2)} (${v.low.toFixed(2)} to ${v.high.toFixed(2)}); ${met(v.ratio, AIMS[f]?.[e.name])}`;
  }).join(' | ') + ' |');
}
if (weight) {
  summary.push(`| site, gzipped (level 9) | ${weight.ours.gzip.toLocaleString('en')} B against ` +
    `${weight.reference.gzip.toLocaleString('en')} B: ${(weight.ours.gzip / weight.reference.gzip).toFixed(2)}; ` +
    `aim ≤ ${SITE_AIM.toLocaleString('en')} B: ${weight.ours.gzip <= SITE_AIM ? 'met' : '**not met**'}` +
    `${engines.length > 1 ? ' (the same bytes in every engine)' : ''} |` + engines.slice(1).map(() => ' |').join(''));
}

const tables = [];
for (const e of engines) {
  const rows = [];
  const detail = [...ROWS.slice(0, 3), ['click', 'first answer: the click\'s event came'],
    ['fromClick', 'first answer: from the click\'s event to the product window shown'], ...ROWS.slice(3)];
  for (const [f, what] of detail) {
    const v = figure(e, f);
    if (!v) rows.push(`| ${what} | – | – | no run came through | – |`);
    else {
      rows.push(`| ${what} | ${ms(v.ours)} | ${ms(v.reference)} | ${v.ratio.toFixed(2)} | ` +
        `${v.low.toFixed(2)} to ${v.high.toFixed(2)} |`);
    }
  }
  const by = (w) => [...e.paintedBy[w]].map(([how, n]) => `${how} ${n}`).join(', ') || 'none';
  tables.push(`## ${e.version ?? e.name}`, '', '| measure | ours | reference | ours/reference | spread of the runs |',
    '|---|---|---|---|---|', ...rows, '',
    `Painted, by load: ours ${by('ours')}; reference ${by('reference')}.`, '');
  if (e.failed.length) {
    tables.push(`**Runs that failed (${e.failed.length} of ${runs}; the figures are the others'):**`, '',
      ...e.failed.map((f) => `- ${f}`), '');
  }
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
    `${runs} runs, each in browsers of its own, going through the engines in turn, ${loads} loads of each page ` +
    `to the first window and ${loads} to the first answer, ${batches} batches of ${cyclesPerBatch} cycles: each ` +
    'time is the median over the runs of each run\'s median, the ratio the median of the runs\' ratios, the ' +
    'spread the lowest and highest of them. The machine is shared and noisy: read the ratios.',
  '',
  ...absent.map(([name, why]) => `Not measured in ${name}: ${why}.`),
  ...(absent.length ? [''] : []),
  ...summary,
  '',
  ...tables,
  ...(weight ? [
    'What each page loads (weighed in Chromium, served without the benchmark\'s script; the bytes are the ' +
      'same in every engine):',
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
    `| all | ${kb(weight.ours.total)} (${weight.ours.gzip} gzipped) | ${kb(weight.reference.total)} ` +
      `(${weight.reference.gzip} gzipped) |`,
    ''] : []),
  'Both pages are timed by one script that the benchmark\'s server puts first in their heads ' +
    '(`bench/probe.js`), with times from the navigation\'s start. A window is in the page once it is in the ' +
    'document, rendered, not hidden by visibility or opacity, and of some size, as a MutationObserver sees ' +
    'it, whoever put it there. Painted is the engine\'s first-contentful-paint where that comes once the ' +
    'window is in the page; where the engine reports none, or painted something else first, it is the end ' +
    'of the first frame rendered after the window came (the line under each table says which, load by load).',
  '',
  'The first answer: the page is navigated to without waiting for it to load; the moment the main window ' +
    'is in the page, the driver\'s mouse clicks the middle of 获取产品名称; the time is that of the product ' +
    'window in the page. A click after which no product window shows within ' +
    `${ANSWER_WITHIN / 1000} s fails the run. The time of the click's event, below it in each engine's table, ` +
    'is the driver\'s lag plus whatever the page was busy with; the row under it, from that event to the product ' +
    'window, leaves the driver out.',
  '',
  'The cycle is driven as a user drives it: a mouse click on 获取产品名称, waiting until the product ' +
    'window shows, a click on 确定, waiting until it is gone. The driver waits on a promise that the ' +
    'MutationObserver resolves when it sees the change, so it does not poll; the cycle still ' +
    'holds the driver\'s time to send input and hear back, the same for both. The answers are what the ' +
    'page itself took, from the trusted click event to the MutationObserver that saw the change. WebKit ' +
    'gives its clock and its events\' times in whole milliseconds: its answers are averages over the ' +
    'cycles of a batch of such differences.',
];
const failed = engines.flatMap((e) => e.failed.map((f) => `${e.name} ${f}`));
if (unweighed) failed.push(`the pages could not be weighed: ${unweighed}`);
if (failed.length) {
  report.splice(2, 0, `**FAILED: ${failed.length} run(s) did not come through: ${failed.join('; ')}**`, '');
}
if (o.out) writeFileSync(o.out, report.join('\n') + '\n');
console.log(report.join('\n'));
if (failed.length) {
  say(`FAILED: ${failed.join('; ')}`);
  process.exitCode = 1;
}
