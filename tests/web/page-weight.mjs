// The whole page, everything it loads until its first window shows, weighs at most 180 KB as
// stored (180,000 bytes, uncompressed) and at most 60 KB gzipped, as a server sends it
// compressed.
//   node tests/web/page-weight.mjs --site build-web/site [--site MORE_ROOT]
// Prints what it weighed; exit code 77 when Chromium is not installed.
import path from 'node:path';
import { parseArgs } from 'node:util';
import { CHROMIUM, SKIP, haveChromium, launch, serve, weighPage } from './lib.mjs';

const LIMIT = 180000;
const GZIP_LIMIT = 60000;

const { values } = parseArgs({ options: { site: { type: 'string', multiple: true } } });
if (!values.site) {
  console.error('usage: page-weight.mjs --site DIR [--site DIR]');
  process.exit(2);
}
if (!haveChromium()) {
  console.log(`SKIP: no Chromium at ${CHROMIUM} (apt-get install chromium)`);
  process.exit(SKIP);
}
const site = await serve(values.site.map((s) => path.resolve(s)));
const browser = await launch();
let weight;
try {
  weight = await weighPage(browser, site.url);
} finally {
  await browser.close();
  await site.close();
}
for (const [url, bytes, gzip] of weight.files) {
  console.log(`${String(bytes).padStart(9)} ${String(gzip).padStart(9)}  ${new URL(url).pathname}`);
}
console.log(`${String(weight.total).padStart(9)} ${String(weight.gzip).padStart(9)}  in all, stored and gzipped ` +
            `(limits ${LIMIT} and ${GZIP_LIMIT})`);
if (weight.files.length < 2) {
  console.log('FAIL: the page loaded nothing but itself');
  process.exit(1);
}
if (weight.total > LIMIT || weight.gzip > GZIP_LIMIT) {
  console.log(`FAIL: the page weighs ${weight.total} bytes (${weight.gzip} gzipped), more than ${LIMIT} (${GZIP_LIMIT})`);
  process.exit(1);
}
console.log('1 passed, 0 failed');
