#!/usr/bin/env node
// Runs a test program of the web build (its .js beside its .wasm) in headless chromium:
//   WebTestRunner.mjs path/to/program.js [arguments...]
// The page passes the arguments to main, the program's output comes out here, and this
// process exits with the program's exit code. The test driver (WebTestDriver.cpp) asks for
// real input through window.__pdTest: mouse clicks at a point, key presses and text as an
// input method commits it.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { windowRules } from '../../ui/web/make_first_window.mjs';

const require = createRequire(new URL('../web/package.json', import.meta.url));
const { chromium } = require('playwright-core');
const { PNG } = require('playwright-core/lib/utilsBundle');

const [program, ...programArgs] = process.argv.slice(2);
if (!program) {
  process.stderr.write('usage: WebTestRunner.mjs program.js [arguments...]\n');
  process.exit(2);
}
const dir = path.dirname(path.resolve(program));
const script = path.basename(program);
const origin = 'http://productdemo.test';
const types = { '.js': 'text/javascript', '.wasm': 'application/wasm', '.html': 'text/html' };

// The windows' rules as the site's page has them.
const page_html = `<!DOCTYPE html><html><head><meta charset="utf-8"><title></title>
<style id="pd-style">${windowRules()}</style></head><body>
<script>
var Module = {
  arguments: ${JSON.stringify(programArgs)},
  print: function (text) { window.__pdOutput(1, text); },
  printErr: function (text) { window.__pdOutput(2, text); },
  onExit: function (code) { window.__pdExit(code); },
  onAbort: function (what) { window.__pdOutput(2, 'aborted: ' + what); window.__pdExit(134); },
};
// One action of the runner at a time: asked through the binding __pdTestCall, answered in an
// attribute of <html>. (Playwright's exposed functions and every script sent in keep some of
// the page's heap for each call, which the soak test would count.)
window.__pdTest = function (action, args) {
  args.action = action;
  return new Promise(function (resolve, reject) {
    window.__pdTestSettle = function () {
      var root = document.documentElement;
      var answer = JSON.parse(root.getAttribute('data-pd-test') || '{}');
      root.removeAttribute('data-pd-test');
      if (answer.error) reject(new Error(answer.error)); else resolve(answer);
    };
    window.__pdTestCall(JSON.stringify(args));
  });
};
</script>
<script src="${script}"></script></body></html>`;

const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync',
              // What the soak test reads: an exact JavaScript heap, after a collection.
              '--enable-precise-memory-info', '--js-flags=--expose-gc'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
let exitCode = 1;
try {
  const page = await browser.newPage();
  const cdp = await page.context().newCDPSession(page);
  let pageErrors = 0;
  let resolveExit;
  const exited = new Promise((resolve) => { resolveExit = resolve; });
  page.on('pageerror', (error) => {
    pageErrors++;
    process.stderr.write(`page error: ${error.stack || error}\n`);
  });
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning')
      process.stderr.write(`console ${message.type()}: ${message.text()}\n`);
  });
  page.on('crash', () => { process.stderr.write('the page crashed\n'); resolveExit(1); });
  await page.exposeFunction('__pdOutput', (stream, text) => {
    (stream === 1 ? process.stdout : process.stderr).write(text + '\n');
  });
  await page.exposeFunction('__pdExit', (code) => resolveExit(code));
  const act = async (input) => {
    switch (input.action) {
      case 'click': await page.mouse.click(input.x, input.y); return {};
      case 'key': await page.keyboard.press(input.text); return {};
      case 'type': await page.keyboard.insertText(input.text); return {};
      case 'errorBox': return errorBox(await cdp.send('Accessibility.getFullAXTree'));
      case 'capture': return capture(await page.screenshot({
        clip: { x: input.x, y: input.y, width: input.width, height: input.height } }));
      default: throw new Error(`no action ${input.action}`);
    }
  };
  let rootNode = 0;
  cdp.on('Runtime.bindingCalled', async ({ name, payload }) => {
    if (name !== '__pdTestCall') return;
    let answer;
    try {
      answer = await act(JSON.parse(payload));
    } catch (error) {
      answer = { error: String(error && error.message || error) };
    }
    try {
      if (!rootNode) {
        const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
        ({ nodeId: rootNode } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: 'html' }));
      }
      await cdp.send('DOM.setAttributeValue', { nodeId: rootNode, name: 'data-pd-test', value: JSON.stringify(answer) });
      await cdp.send('Runtime.evaluate', { expression: 'window.__pdTestSettle()' });
    } catch (error) {
      process.stderr.write(`the runner could not answer the page: ${error}\n`);
      resolveExit(1);
    }
  });
  await cdp.send('Runtime.enable');
  await cdp.send('Runtime.addBinding', { name: '__pdTestCall' });
  await page.route(`${origin}/**`, (route) => {
    const name = new URL(route.request().url()).pathname.slice(1);
    if (name === '' || name === 'index.html')
      return route.fulfill({ body: page_html, contentType: 'text/html' });
    const file = path.join(dir, path.basename(name));
    if (!fs.existsSync(file)) return route.fulfill({ status: 404 });
    return route.fulfill({ body: fs.readFileSync(file), contentType: types[path.extname(file)] });
  });
  await page.goto(`${origin}/`);
  exitCode = await exited;
  if (exitCode === 0 && pageErrors > 0) exitCode = 1;
} finally {
  await browser.close();
}
process.exit(exitCode);

// The error box as the accessibility tree shows it: the alert dialog's name and description,
// whether it holds the error image, and the names of its buttons.
function errorBox({ nodes }) {
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const value = (property) => (property && property.value !== undefined ? String(property.value) : '');
  const dialog = nodes.find((node) => !node.ignored && value(node.role) === 'alertdialog');
  if (!dialog) return { found: false };
  const inside = [];
  const pending = [...(dialog.childIds || [])];
  while (pending.length) {
    const node = byId.get(pending.shift());
    if (!node) continue;
    if (!node.ignored) inside.push(node);
    pending.push(...(node.childIds || []));
  }
  const buttons = inside.filter((node) => value(node.role) === 'button').map((node) => value(node.name));
  return {
    found: true,
    name: value(dialog.name),
    description: value(dialog.description),
    errorIcon: inside.some((node) => ['image', 'img'].includes(value(node.role)) && value(node.name) === 'Error'),
    buttons: buttons.join(','),
  };
}

// A screenshot's pixels, six hex digits each, row by row.
function capture(png) {
  const { width, height, data } = PNG.sync.read(png);
  let pixels = '';
  for (let i = 0; i < data.length; i += 4)
    pixels += ((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]).toString(16).padStart(6, '0');
  return { width, height, pixels };
}
