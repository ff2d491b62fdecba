// The page's tick against the native runner's, side by side in one run: a world of 10,000
// agents (drawn as the window draws it, bond lines on) ticked 200 times by the page's
// run("step 200") in Debian's Chromium, and by moveplate-headless on one worker; then how many
// ticks of the default world the page runs in an animation frame.
// Usage: node bench/web-speed.js PAGE_URL HEADLESS [REPETITIONS]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { chromium } = require(path.join(__dirname, '../src/web/page/node_modules/playwright-core'));

const [url, headless, repsText] = process.argv.slice(2);
const reps = Number(repsText || 5);
const setup = 'edit Edi_NrRed 2000\nclick Button_Create\nedit Edi_NrBlau 4000\nclick ButtonCreateB\n' +
  'edit Edi_NrGelb 4000\nclick ButtonCreateY\nstep 20\n';
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'moveplate-web-speed-'));

// Seconds of one native run of the script, on one worker and one core.
function nativeSeconds(script) {
  const file = path.join(work, 'script.txt');
  fs.writeFileSync(file, script);
  const start = process.hrtime.bigint();
  execFileSync('taskset', ['-c', '0', headless, file], { env: { ...process.env, OMP_NUM_THREADS: '1' } });
  return Number(process.hrtime.bigint() - start) / 1e9;
}

(async () => {
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForSelector('body[data-ready="1"]');
  const pageTicks = [], nativeTicks = [];
  for (let r = 0; r < reps; ++r) {
    // The page's world paused, so that no animation frame ticks it meanwhile.
    pageTicks.push(await page.evaluate((s) => {
      window.moveplate.run('reset\n' + s + 'click ButtonPause\n');
      const start = performance.now();
      window.moveplate.run('step 200');
      return (performance.now() - start) / 1000 / 200;
    }, setup));
    const both = nativeSeconds(setup + 'step 200\n'), alone = nativeSeconds(setup);
    nativeTicks.push((both - alone) / 200);
  }
  // The default world as the page runs it: ticks and animation frames over two seconds.
  const rate = await page.evaluate(async () => {
    window.moveplate.run('reset\nclick Button_Create\nclick ButtonCreateB\nclick ButtonCreateY\n');
    const ticks0 = JSON.parse(window.moveplate.run('dump')).Ticks;
    let frames = 0;
    const count = () => { ++frames; if (performance.now() - start < 2000) requestAnimationFrame(count); };
    const start = performance.now();
    await new Promise((done) => { requestAnimationFrame(count); setTimeout(done, 2100); });
    const seconds = (performance.now() - start) / 1000;
    return { frames: frames / seconds, ticks: (JSON.parse(window.moveplate.run('dump')).Ticks - ticks0) / seconds };
  });
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
  const p = median(pageTicks), n = median(nativeTicks);
  console.log(`web page: 10,000 agents, page ${(p * 1000).toFixed(2)} ms a tick, native ${(n * 1000).toFixed(2)} ms ` +
    `a tick on one worker: ${(p / n).toFixed(2)} times (medians of ${reps})`);
  console.log(`web page: default world ${Math.round(rate.ticks)} ticks a second at ${Math.round(rate.frames)} ` +
    `frames a second: ${Math.round(rate.ticks / rate.frames)} ticks a frame`);
})();
