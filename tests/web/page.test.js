// The web page in Debian's Chromium: its panel as the window lays it out, its controls, and
// its world against moveplate-headless: script output, pictures, snapshots both ways and a
// recorded session. MOVEPLATE_PAGE is the served page, MOVEPLATE_HEADLESS the native runner.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { chromium } = require(path.join(__dirname, '../../src/web/page/node_modules/playwright-core'));

const pageUrl = process.env.MOVEPLATE_PAGE;
const headless = process.env.MOVEPLATE_HEADLESS;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'moveplate-page-'));

// What moveplate-headless prints for a script, run in `work` (where its files land).
function runNative(script) {
  const file = path.join(work, 'script.txt');
  fs.writeFileSync(file, script);
  return execFileSync(headless, [file], { cwd: work, encoding: 'utf8' });
}

let browser;
test.before(async () => {
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
});
test.after(async () => {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
});

async function openPage() {
  const page = await browser.newPage({ viewport: { width: 1300, height: 760 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(pageUrl);
  await page.waitForSelector('body[data-ready="1"]');
  page.errors = errors;
  return page;
}

// The plate's canvas and a PNG (as base64), both as RGBA bytes read in the page; equal when
// every pixel is.
async function canvasEqualsPng(page, png) {
  return page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }), { colorSpaceConversion: 'none' });
    const c = new OffscreenCanvas(image.width, image.height);
    const cx = c.getContext('2d');
    cx.drawImage(image, 0, 0);
    const want = cx.getImageData(0, 0, image.width, image.height).data;
    const plate = document.getElementById('ImagePaint');
    const got = window.lastCanvas;
    if (got.length !== want.length || plate.width !== image.width) return 'size ' + plate.width + ' vs ' + image.width;
    for (let k = 0; k < got.length; ++k) if (got[k] !== want[k]) return 'pixel ' + (k >> 2) + ' differs';
    return 'equal';
  }, png.toString('base64'));
}

test('the panel shows every control at its place, with its caption, range and tab order', async () => {
  const page = await openPage();
  // The window's own layout table, as the module hands it to the page; a few of its entries
  // stand here as they are laid out.
  const layout = await page.evaluate(() => window.moveplate.layout());
  const spots = {
    Button_Create: [152, 481, 68, 16, 'Create Reds'], Label5: [381, 504, 80, 13, 'Mindestabstand:'],
    CB_Verbind: [6, 522, 97, 13, 'Verbindungslinien'], Edi_NrGelb: [224, 524, 25, 20, '90'],
  };
  for (const [name, spot] of Object.entries(spots)) {
    const c = layout.Controls.find((x) => x.Name === name);
    assert.deepStrictEqual([c.Left, c.Top, c.Width, c.Height, c.Caption], spot, name);
  }
  const shown = await page.evaluate(() => {
    const client = document.getElementById('client').getBoundingClientRect();
    return [...document.querySelectorAll('#client > *')].map((el) => {
      const r = el.getBoundingClientRect();
      const input = el.querySelector('input') || el;
      return {
        Name: el.dataset.name, Left: r.left - client.left, Top: r.top - client.top, Width: r.width, Height: r.height,
        Text: el.tagName === 'INPUT' && el.type === 'text' ? el.value : el.textContent,
        Min: el.min, Max: el.max, Value: el.value, Checked: input.checked, Tab: input.tabIndex,
        Font: getComputedStyle(el).fontFamily,
      };
    });
  });
  const byName = new Map(shown.map((s) => [s.Name, s]));
  const startLabels = JSON.parse(runNative('dump\n')).Labels;
  const frame = layout.Controls.find((c) => c.Kind === 'frame');
  for (const c of layout.Controls) {
    const s = byName.get(c.Name);
    assert.ok(s, c.Name + ' is shown');
    const left = c.Kind === 'plate' ? frame.Left + c.Left : c.Left;
    const top = c.Kind === 'plate' ? frame.Top + c.Top : c.Top;
    assert.deepStrictEqual([s.Left, s.Top, s.Width, s.Height], [left, top, c.Width, c.Height], c.Name + ' place');
    assert.match(s.Font, /Tahoma/, c.Name + ' font');
    // The value labels show what the window's start wrote into them.
    const caption = c.Name in startLabels ? startLabels[c.Name] : c.Caption;
    if (['label', 'button', 'check', 'edit'].includes(c.Kind)) assert.strictEqual(s.Text, caption, c.Name);
    if (c.Kind === 'slider') {
      assert.deepStrictEqual([s.Min, s.Max, s.Value], [String(c.Min), String(c.Max), String(c.Position)], c.Name);
    }
    if (c.Kind === 'check') assert.strictEqual(s.Checked, c.Checked, c.Name);
    if (['slider', 'button', 'check', 'edit'].includes(c.Kind)) assert.strictEqual(s.Tab, c.TabOrder + 1, c.Name);
  }
  // The plate's backing store is the back buffer's size, shown at the same size in CSS pixels.
  assert.deepStrictEqual(await page.evaluate(() => {
    const p = document.getElementById('ImagePaint');
    return [p.width, p.height, p.clientWidth, p.clientHeight];
  }), [769, 456, 769, 456]);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('a real click on Create Reds shows 50 agents; Pause turns the window red and stops the ticks', async () => {
  const page = await openPage();
  await page.click('#Button_Create');
  await page.waitForFunction(() => document.getElementById('Label2').textContent === '50');
  await page.click('#ButtonPause');
  const paused = await page.evaluate(() => [getComputedStyle(document.getElementById('client')).backgroundColor,
    JSON.parse(window.moveplate.run('dump')).Ticks]);
  assert.strictEqual(paused[0], 'rgb(255, 0, 0)');
  await page.waitForTimeout(300);
  assert.strictEqual(JSON.parse(await page.evaluate(() => window.moveplate.run('dump'))).Ticks, paused[1]);
  // Attract/Repel flips on the release of the right button too, and not from the keyboard.
  await page.click('#Button2', { button: 'right' });
  await page.focus('#Button2');
  await page.keyboard.press('Space');
  await page.keyboard.press('Enter');
  assert.strictEqual(JSON.parse(await page.evaluate(() => window.moveplate.run('dump'))).ForceSign, -1);
  await page.close();
});

test('a bad count shows the error box with the window\'s message', async () => {
  const page = await openPage();
  await page.fill('#Edi_NrRed', '12x');
  await page.click('#Button_Create');
  await page.waitForSelector('#box[open]');
  const message = await page.textContent('#box-text');
  const native = runNative('edit Edi_NrRed 12x\nclick Button_Create\n');
  assert.strictEqual('error: ' + message + '\n', native);
  await page.click('#box-ok');
  assert.strictEqual(await page.$('#box[open]'), null);
  await page.close();
});

const scripts = {
  'default world with the field': 'click Button_Create\nclick ButtonCreateB\nclick ButtonCreateY\ncheck CheckB_Zellen on\n' +
    'check CB_showBlau on\nidle 40\nstats\ndump cells\n',
  'mouse, sliders and removal': 'edit Edi_NrRed 300\nclick Button_Create\nslider ScrollBar1 120\nmove 300 200\n' +
    'click Button2\nstep 25\nslider ScrollBar_DistRot 150\nslider SB_BindRot 2\nclick Button_Delete\nstep 5\nclusters\ndump\n',
  'errors and until': 'click Button_Delete\nedit Edi_NrBlau abc\nclick ButtonCreateB\nclick ButtonCreateY\n' +
    'until Moving < 50 for 3 max 400\nsettings\nstats\n',
  'plate clicks and pause': 'move 100 100\nplateclick\nplateclick\nclick ButtonPause\nidle 10\nstep 3\nclick ButtonPause\n' +
    'click ButtonCreateY\nidle 12\ndump\n',
  // After the worlds above, a fresh one shows a black plate again.
  'a fresh world': 'settings\n',
};

test('run() prints what moveplate-headless prints, and the plate shows its frame', async () => {
  const page = await openPage();
  for (const [name, body] of Object.entries(scripts)) {
    const script = 'reset\n' + body;
    const got = await page.evaluate((s) => {
      const out = window.moveplate.run(s);
      const p = document.getElementById('ImagePaint');
      window.lastCanvas = p.getContext('2d').getImageData(0, 0, p.width, p.height).data;
      return out;
    }, script);
    const expected = runNative(script + 'frame native.png\n');
    assert.strictEqual(got, expected, name);
    assert.strictEqual(await canvasEqualsPng(page, fs.readFileSync(path.join(work, 'native.png'))), 'equal', name);
  }
  // A line that cannot run throws the runner's message and stops there.
  const thrown = await page.evaluate(() => {
    try {
      window.moveplate.run('reset\nstep 2\nslider ScrollBar1 999\nstep 5\n');
    } catch (e) {
      return [e.message, JSON.parse(window.moveplate.run('dump')).Ticks];
    }
    return null;
  });
  assert.match(thrown[0], /^line 3: /);
  assert.strictEqual(thrown[1], 2);
  // File commands write to the page's folder.
  const png = await page.evaluate(() => {
    window.moveplate.run('reset\nclick Button_Create\nstep 3\nframe here.png\nexport agents agents.csv\n');
    return [Array.from(window.moveplate.file('here.png')), new TextDecoder().decode(window.moveplate.file('agents.csv'))];
  });
  runNative('click Button_Create\nstep 3\nframe there.png\nexport agents there.csv\n');
  assert.deepStrictEqual(Buffer.from(png[0]), fs.readFileSync(path.join(work, 'there.png')));
  assert.strictEqual(png[1], fs.readFileSync(path.join(work, 'there.csv'), 'utf8'));
  await page.close();
});

test('a snapshot of the page goes on in moveplate-headless, and one of moveplate-headless in the page', async () => {
  const page = await openPage();
  const start = 'reset\nclick Button_Create\nclick ButtonCreateB\nclick ButtonCreateY\ncheck CheckB_Zellen on\nstep 37\n';
  const [bytes, pageGoesOn] = await page.evaluate((s) => {
    window.moveplate.run(s);
    const snapshot = window.moveplate.snapshot();
    return [Array.from(snapshot), window.moveplate.run('step 20\ndump cells\n')];
  }, start);
  fs.writeFileSync(path.join(work, 'from-page.mps'), Buffer.from(bytes));
  assert.strictEqual(runNative('load from-page.mps\nstep 20\ndump cells\n'), pageGoesOn);

  runNative(start.replace('reset\n', '') + 'save from-runner.mps\n');
  const runnerGoesOn = runNative('load from-runner.mps\nstep 20\ndump cells\n');
  const fromRunner = Array.from(fs.readFileSync(path.join(work, 'from-runner.mps')));
  const got = await page.evaluate((b) => {
    window.moveplate.load(new Uint8Array(b));
    return window.moveplate.run('step 20\ndump cells\n');
  }, fromRunner);
  assert.strictEqual(got, runnerGoesOn);
  // The desktop's version 1 (gzip) loads as well.
  const v1 = path.join(__dirname, '../data/version-1.snap');
  const v1InPage = await page.evaluate((b) => {
    window.moveplate.load(new Uint8Array(b));
    return window.moveplate.run('step 10\ndump cells\n');
  }, Array.from(fs.readFileSync(v1)));
  assert.strictEqual(v1InPage, runNative('load ' + v1 + '\nstep 10\ndump cells\n'));
  // A damaged snapshot is refused, and the world stays as it was.
  const refused = await page.evaluate((b) => {
    const before = window.moveplate.run('dump');
    try {
      window.moveplate.load(new Uint8Array(b).slice(0, 100));
    } catch (e) {
      return [e.message.length > 0, window.moveplate.run('dump') === before];
    }
    return [false, false];
  }, fromRunner);
  assert.deepStrictEqual(refused, [true, true]);
  await page.close();
});

test('what a person does in the page replays in moveplate-headless to the same world', async () => {
  const page = await openPage();
  await page.click('#Button_Create');
  await page.click('#ButtonCreateB');
  await page.fill('#Edi_NrGelb', '40');
  await page.click('#ButtonCreateY');
  const plate = await page.$('#ImagePaint');
  const box = await plate.boundingBox();
  await page.mouse.move(box.x + 200, box.y + 150);
  await page.locator('#ScrollBar1').focus();
  for (let k = 0; k < 12; ++k) await page.keyboard.press('PageUp');
  await page.mouse.move(box.x + 420, box.y + 260, { steps: 5 });
  await page.waitForTimeout(200);
  await page.mouse.click(box.x + 430, box.y + 250);
  await page.check('#CheckB_Zellen');
  await page.waitForTimeout(200);
  // A desktop snapshot opened through the page's file dialog joins the session as a file.
  await page.setInputFiles('#snapshot-file', path.join(__dirname, '../data/version-1.snap'));
  await page.waitForFunction(() => window.moveplate.session().script.includes('\nload '));
  await page.mouse.move(box.x + 100, box.y + 300);
  await page.waitForTimeout(200);
  await page.click('#ButtonPause');
  const [session, dump] = await page.evaluate(() => [window.moveplate.session(), window.moveplate.run('dump cells')]);
  for (const [name, bytes] of Object.entries(session.files)) fs.writeFileSync(path.join(work, name), Buffer.from(bytes));
  assert.deepStrictEqual(Object.keys(session.files), ['session.load-1.snap']);
  assert.match(session.script, /^# MovePlate web page session.*\n(idle \d+\n)?click Button_Create\n/);
  assert.match(session.script, /\nidle \d+\n/);
  assert.match(session.script, /\nedit Edi_NrGelb 40\n/);
  assert.strictEqual(runNative(session.script + 'dump cells\n'), dump);
  await page.close();
});

test('the observer steps a paused world, holds the speed limit and reads out the world', async () => {
  const page = await openPage();
  await page.click('#Button_Create');
  await page.click('#ButtonPause');
  const ticks = async () => JSON.parse(await page.evaluate(() => window.moveplate.run('dump'))).Ticks;
  const paused = await ticks();
  await page.click('#step');
  await page.click('#step');
  assert.strictEqual(await ticks(), paused + 2);
  await page.waitForFunction((t) => document.getElementById('readout-Ticks').textContent === String(t), paused + 2);
  assert.strictEqual(await page.textContent('#readout-Agents'), '50');
  // No more ticks than the limit allows (a slow machine runs fewer, never more).
  await page.fill('#limit', '20');
  await page.click('#ButtonPause');
  const from = await ticks();
  const started = Date.now();
  await page.waitForTimeout(1000);
  const ran = (await ticks()) - from;
  assert.ok(ran <= 20 * (Date.now() - started) / 1000 + 3, 'ran ' + ran);
  await page.close();
});
