// The web page's picture for the guide, taken from Debian's Chromium: the default world with
// its field after 300 ticks, held there by the observer's speed limit.
// Usage: node scripts/page-picture.js PAGE_URL PICTURE.png
'use strict';
const path = require('node:path');
const { chromium } = require(path.join(__dirname, '../src/web/page/node_modules/playwright-core'));

(async () => {
  const [url, picture] = process.argv.slice(2);
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
  const page = await browser.newPage({ viewport: { width: 1290, height: 700 } });
  await page.goto(url);
  await page.waitForSelector('body[data-ready="1"]');
  await page.fill('#limit', '0.01');
  await page.evaluate(() => window.moveplate.run('reset\nclick Button_Create\nclick ButtonCreateB\nclick ButtonCreateY\n' +
    'check CheckB_Zellen on\ncheck CB_showBlau on\nstep 300\n'));
  await page.waitForTimeout(1500); // the observer's readouts and charts catch up
  await (await page.$('#desk')).screenshot({ path: picture });
  await browser.close();
})();
