// The example scripts' pinned digests (tests/data/pinned-results.txt, held by the native
// suite) hold for the page's WebAssembly world too, run under Node.js: each script cut to a few
// hundred ticks, its dump with cells and its picture hashed as the native test hashes them.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '../..');
const web = process.env.MOVEPLATE_WEB_DIR || path.join(root, 'build/web');
const kMostTicks = 300;

function fnv1a(bytes, hash = 14695981039346656037n) {
  for (const b of bytes) hash = BigInt.asUintN(64, (hash ^ BigInt(b)) * 1099511628211n);
  return hash.toString(16).padStart(16, '0');
}

// Every tick count above kMostTicks lowered to it, as the native test does.
function shortened(text) {
  return text.split('\n').map((line) => {
    const [command, count] = line.split(' ');
    if ((command === 'idle' || command === 'step') && count && Number(count) > kMostTicks) {
      return command + ' ' + kMostTicks;
    }
    if (command === 'until') {
      const max = line.lastIndexOf(' max ');
      if (max >= 0 && Number(line.slice(max + 5)) > kMostTicks) return line.slice(0, max) + ' max ' + kMostTicks;
    }
    return line;
  }).join('\n').replace(/\n?$/, '\n');
}

test('the example scripts give the pinned digests in the WebAssembly world', async () => {
  global.MovePlateModule = require(path.join(web, 'moveplate-page.js'));
  const module = await global.MovePlateModule({ wasmBinary: fs.readFileSync(path.join(web, 'moveplate-page.wasm')) });
  const run = module.cwrap('mp_run', 'number', ['string']);
  const output = module.cwrap('mp_output', 'string', []);
  const problem = module.cwrap('mp_problem', 'string', []);
  const rgba = module.cwrap('mp_rgba', 'number', []);
  module.FS.mkdir('/work');
  module.FS.chdir('/work');
  const pinned = {};
  for (const line of fs.readFileSync(path.join(root, 'tests/data/pinned-results.txt'), 'utf8').split('\n')) {
    if (line && !line.startsWith('#')) pinned[line.slice(0, line.indexOf(' '))] = line.slice(line.indexOf(' ') + 1);
  }
  const got = {};
  for (const folder of ['examples', 'examples/guide']) {
    for (const file of fs.readdirSync(path.join(root, folder)).filter((f) => f.endsWith('.script')).sort()) {
      const text = shortened(fs.readFileSync(path.join(root, folder, file), 'utf8')).replaceAll('{D}', '80');
      assert.strictEqual(run('reset\n' + text), 0, file + ': ' + problem());
      assert.strictEqual(run('dump cells\n'), 0);
      const dump = Buffer.from(output().replace(/\n$/, ''), 'utf8');
      // The picture's pixels as the native world holds them: 0xFFRRGGBB, little-endian.
      const at = rgba();
      const picture = module.HEAPU8.slice(at, at + 769 * 456 * 4);
      for (let k = 0; k < picture.length; k += 4) [picture[k], picture[k + 2]] = [picture[k + 2], picture[k]];
      got[path.basename(folder) + '/' + file] = fnv1a(dump) + ' ' + fnv1a(picture);
    }
  }
  assert.deepStrictEqual(got, pinned);
});
