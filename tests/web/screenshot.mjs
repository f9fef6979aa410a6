// Pictures of the web program as a user sees it, in Chromium at 96 and 144 dpi (device pixel
// ratio 1 and 1.5): the main window as it starts, and the product window opened from it; and
// the whole page on a phone's screen (360x740 CSS px, device pixel ratio 3, touch), the product
// window opened by a tap.
//
//   node tests/web/screenshot.mjs SITE_DIR OUT_DIR
//
// Writes OUT_DIR/web-main-DPIdpi.png and OUT_DIR/web-product-DPIdpi.png for DPI 96 and 144, and
// OUT_DIR/web-phone.png.
import { mkdirSync } from 'node:fs';
import path from 'node:path';

import { haveChromium, launch, serve, SKIP } from './lib.mjs';

const [site, out] = process.argv.slice(2);
if (!site || !out) {
  console.error('usage: node tests/web/screenshot.mjs SITE_DIR OUT_DIR');
  process.exit(2);
}
if (!haveChromium()) {
  console.error('chromium is not installed');
  process.exit(SKIP);
}
mkdirSync(out, { recursive: true });

const server = await serve([path.resolve(site)]);
const browser = await launch();
try {
  for (const [dpi, scale] of [[96, 1], [144, 1.5]]) {
    const context = await browser.newContext({ viewport: { width: 420, height: 520 }, deviceScaleFactor: scale });
    const page = await context.newPage();
    await page.goto(server.url);
    const main = page.getByRole('dialog', { name: 'FrmMain' });
    await main.waitFor();
    const files = [path.join(out, `web-main-${dpi}dpi.png`), path.join(out, `web-product-${dpi}dpi.png`)];
    await main.screenshot({ path: files[0] });
    const button = page.getByRole('button', { name: '获取产品名称' });
    const box = await button.boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    const product = page.getByRole('dialog', { name: 'FrmProduct' });
    await product.waitFor();
    await product.screenshot({ path: files[1] });
    console.log(files.join('\n'));
    await context.close();
  }
  const phone = await browser.newContext({
    viewport: { width: 360, height: 740 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  const page = await phone.newPage();
  await page.goto(server.url);
  await page.getByRole('dialog', { name: 'FrmMain' }).waitFor();
  const box = await page.getByRole('button', { name: '获取产品名称' }).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  await page.getByRole('dialog', { name: 'FrmProduct' }).waitFor();
  const file = path.join(out, 'web-phone.png');
  await page.screenshot({ path: file });
  console.log(file);
  await phone.close();
} finally {
  await browser.close();
  await server.close();
}
