'use strict';
// The page over the world module: the window's panel built from the module's layout, the
// plate drawn from its picture, ticks run back to back within each animation frame, the
// observer, the session as a script, and window.moveplate for tests and power users. Every
// change to the world goes through a line of the runner's script language, so that what the
// page does is what moveplate-headless does for the same lines.
(async function () {
  const kPlateWidth = 769, kPlateHeight = 456;
  const module = await MovePlateModule({ locateFile: (file) => file });
  const FS = module.FS;
  const native = {
    run: module.cwrap('mp_run', 'number', ['string']),
    action: module.cwrap('mp_action', 'number', ['string']),
    idle: module.cwrap('mp_idle', 'number', ['number']),
    output: module.cwrap('mp_output', 'string', []),
    problem: module.cwrap('mp_problem', 'string', []),
    newBox: module.cwrap('mp_new_box', 'string', []),
    rgba: module.cwrap('mp_rgba', 'number', []),
    layout: module.cwrap('mp_layout', 'string', []),
    panel: module.cwrap('mp_panel', 'string', []),
  };
  // The in-memory folder of the page: relative paths of file commands are taken from here.
  FS.mkdir('/files');
  FS.chdir('/files');

  // ---- The session: what the person did, as a script moveplate-headless replays ----
  const session = { lines: ['# MovePlate web page session, begun ' + new Date().toISOString()], pendingMove: null,
    files: new Map(), opened: 0 };
  function record(line) {
    if (line.startsWith('move ')) {
      session.pendingMove = line;
      return;
    }
    if (session.pendingMove !== null) session.lines.push(session.pendingMove);
    session.pendingMove = null;
    // A count box's keystrokes fold into its last text.
    const edit = /^edit (\S+)/.exec(line);
    const last = session.lines[session.lines.length - 1] || '';
    if (edit && last.startsWith('edit ' + edit[1] + ' ')) session.lines.pop();
    if (edit && last === 'edit ' + edit[1]) session.lines.pop();
    session.lines.push(line);
  }
  function recordIdle(calls) {
    if (calls <= 0) return;
    if (session.pendingMove === null) {
      const last = session.lines[session.lines.length - 1];
      const m = /^idle (\d+)$/.exec(last || '');
      if (m) {
        session.lines[session.lines.length - 1] = 'idle ' + (Number(m[1]) + calls);
        return;
      }
    }
    record('idle ' + calls);
  }
  function sessionText() {
    const lines = session.lines.slice();
    if (session.pendingMove !== null) lines.push(session.pendingMove);
    return lines.map((l) => l + '\n').join('');
  }
  // Files the session's load lines name, kept to be downloaded with it.
  function keepFile(name) {
    session.files.set(name, FS.readFile(name));
  }

  // ---- Downloads ----
  function offer(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type: type || 'application/octet-stream' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name.split('/').pop();
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  // ---- The error box ----
  const box = document.getElementById('box');
  function showBox(message) {
    document.getElementById('box-text').textContent = message;
    if (!box.open) box.showModal();
    document.getElementById('box-ok').focus();
  }

  // ---- The window and its panel ----
  const layout = JSON.parse(native.layout());
  const client = document.getElementById('client');
  const controls = new Map();
  let plate = null;
  function place(el, c, left, top) {
    el.style.left = (left ?? c.Left) + 'px';
    el.style.top = (top ?? c.Top) + 'px';
    el.style.width = c.Width + 'px';
    el.style.height = c.Height + 'px';
    el.id = c.Name;
    el.dataset.name = c.Name;
    if (c.TabOrder >= 0 && el.tabIndex !== undefined) el.tabIndex = c.TabOrder + 1;
    client.appendChild(el);
  }
  const frameSpec = layout.Controls.find((c) => c.Kind === 'frame');
  for (const c of layout.Controls) {
    let el;
    if (c.Kind === 'label') {
      el = document.createElement('div');
      el.className = 'label';
      el.textContent = c.Caption;
      place(el, c);
    } else if (c.Kind === 'slider') {
      el = document.createElement('input');
      el.type = 'range';
      el.min = c.Min;
      el.max = c.Max;
      el.step = 1;
      el.value = c.Position;
      el.title = c.Title;
      el.setAttribute('aria-label', c.Title);
      place(el, c);
      el.addEventListener('input', () => act('slider ' + c.Name + ' ' + el.value));
      // Page keys move a slider by its large step, as the window's do; arrows by one.
      el.addEventListener('keydown', (e) => {
        if (e.key !== 'PageUp' && e.key !== 'PageDown') return;
        e.preventDefault();
        const to = Math.min(c.Max, Math.max(c.Min, Number(el.value) + (e.key === 'PageUp' ? 1 : -1) * c.LargeStep));
        if (to !== Number(el.value)) {
          el.value = to;
          act('slider ' + c.Name + ' ' + to);
        }
      });
    } else if (c.Kind === 'button') {
      el = document.createElement('button');
      el.type = 'button';
      el.textContent = c.Caption;
      place(el, c);
      if (c.Name === 'Button2') {
        // Flips on the release of any mouse button over it; the keyboard does not flip it.
        el.addEventListener('mouseup', () => act('click Button2'));
        el.addEventListener('contextmenu', (e) => e.preventDefault());
        el.addEventListener('keydown', (e) => {
          if (e.key === ' ' || e.key === 'Enter') e.preventDefault();
        });
        el.addEventListener('keyup', (e) => {
          if (e.key === ' ') e.preventDefault();
        });
      } else {
        el.addEventListener('click', () => act('click ' + c.Name));
      }
    } else if (c.Kind === 'check') {
      el = document.createElement('label');
      el.className = 'check';
      const input = document.createElement('input');
      input.type = 'checkbox';
      input.checked = c.Checked;
      input.tabIndex = c.TabOrder + 1;
      input.dataset.name = c.Name;
      const text = document.createElement('span');
      text.textContent = c.Caption;
      el.append(input, text);
      place(el, c);
      el.tabIndex = -1;
      el.input = input;
      input.addEventListener('change', () => act('check ' + c.Name + ' ' + (input.checked ? 'on' : 'off')));
    } else if (c.Kind === 'edit') {
      el = document.createElement('input');
      el.type = 'text';
      el.value = c.Caption;
      el.spellcheck = false;
      el.setAttribute('aria-label', c.Title);
      place(el, c);
      el.addEventListener('input', () => act('edit ' + c.Name + ' ' + el.value));
    } else if (c.Kind === 'frame') {
      el = document.createElement('div');
      el.className = 'frame';
      place(el, c);
      el.removeAttribute('tabindex');
    } else if (c.Kind === 'plate') {
      el = document.createElement('canvas');
      el.width = kPlateWidth;
      el.height = kPlateHeight;
      // The plate lies inside its frame.
      place(el, c, frameSpec.Left + c.Left, frameSpec.Top + c.Top);
      el.removeAttribute('tabindex');
      plate = el;
    }
    controls.set(c.Name, el);
  }

  // The pointer over the plate, in plate pixels; a button held down on the plate keeps it
  // tracked outside, as the window does.
  function platePoint(e) {
    const r = plate.getBoundingClientRect();
    return [Math.floor((e.clientX - r.left) * kPlateWidth / r.width),
      Math.floor((e.clientY - r.top) * kPlateHeight / r.height)];
  }
  let lastMove = '';
  plate.addEventListener('pointermove', (e) => {
    const [x, y] = platePoint(e);
    const line = 'move ' + x + ' ' + y;
    if (line !== lastMove) {
      lastMove = line;
      act(line);
    }
  });
  plate.addEventListener('pointerdown', (e) => plate.setPointerCapture(e.pointerId));
  plate.addEventListener('click', (e) => {
    if (e.button === 0) act('plateclick');
  });

  const context = plate.getContext('2d');
  function draw() {
    const at = native.rgba();
    const pixels = new Uint8ClampedArray(module.HEAPU8.buffer, at, kPlateWidth * kPlateHeight * 4);
    context.putImageData(new ImageData(pixels, kPlateWidth, kPlateHeight), 0, 0);
  }

  function cssColor(c) {
    return 'rgb(' + (c & 255) + ',' + ((c >> 8) & 255) + ',' + ((c >> 16) & 255) + ')';
  }
  let panel = null;
  function refreshPanel() {
    panel = JSON.parse(native.panel());
    client.style.background = cssColor(panel.WindowColor);
    for (const [name, text] of Object.entries(panel.Labels)) {
      const el = controls.get(name);
      if (el && el.textContent !== text) el.textContent = text;
    }
    for (const [name, value] of Object.entries(panel.Values)) {
      const el = controls.get(name);
      if (!el) continue;
      if (el.input) {
        if (el.input.checked !== (value === 1)) el.input.checked = value === 1;
      } else if (String(el.value) !== String(value)) {
        el.value = value;
      }
    }
  }

  // One line of what the person did: run, recorded, an error box shown.
  function act(line) {
    const ok = native.action(line);
    if (!ok) {
      showBox(native.problem());
      return;
    }
    record(line);
    const message = native.newBox();
    refreshPanel();
    if (message) showBox(message);
  }

  // ---- Ticks: back to back within each animation frame, then the frame is shown ----
  const limitInput = document.getElementById('limit');
  let frameInterval = 1000 / 60, lastFrame = 0, allowance = 0;
  function tickBudget(now) {
    if (lastFrame > 0) frameInterval = 0.9 * frameInterval + 0.1 * Math.min(100, now - lastFrame);
    const dt = lastFrame > 0 ? now - lastFrame : frameInterval;
    lastFrame = now;
    const limit = Math.max(0, Number(limitInput.value) || 0);
    if (limit === 0) {
      allowance = Infinity;
    } else {
      if (!Number.isFinite(allowance)) allowance = 0;
      allowance = Math.min(allowance + limit * dt / 1000, Math.max(1, limit / 10));
    }
    return Math.max(2, Math.min(25, frameInterval * 0.6));
  }
  function animate(now) {
    requestAnimationFrame(animate);
    const budget = tickBudget(now);
    // Idle time goes on while an error box is open, as it does under the window's box.
    if (panel.Paused === 0) {
      const start = performance.now();
      let calls = 0;
      while (allowance >= 1 && (calls === 0 || performance.now() - start < budget)) {
        native.idle(1);
        ++calls;
        allowance -= 1;
      }
      recordIdle(calls);
      if (calls > 0) refreshPanel();
    }
    draw();
    observer.refresh(now);
  }

  // ---- The observer ----
  const observer = (() => {
    const readouts = document.getElementById('readouts');
    const cells = new Map();
    const stats = () => {
      native.action('stats');
      return JSON.parse(native.output());
    };
    const names = Object.keys(stats());
    const rows = ['Ticks', 'Ticks per second', ...names.slice(1), 'Force', 'Mouse radius', 'Mouse'];
    for (const name of rows) {
      const tr = readouts.insertRow();
      tr.insertCell().textContent = name + ':';
      const td = tr.insertCell();
      td.id = 'readout-' + name.replace(/ /g, '-');
      td.textContent = '-';
      cells.set(name, td);
    }
    const step = document.getElementById('step');
    const rate = [];
    const recent = [];
    const charts = new Map();
    const choose = document.getElementById('choose');
    const chartBox = document.getElementById('charts');
    for (const name of names.slice(1)) {
      const label = document.createElement('label');
      const input = document.createElement('input');
      input.type = 'checkbox';
      input.checked = name === 'Bonds' || name === 'Clusters' || name === 'Singles';
      input.dataset.plot = name;
      label.append(input, ' ' + name);
      choose.appendChild(label);
      input.addEventListener('change', () => placeCharts());
    }
    function placeCharts() {
      for (const chart of charts.values()) chart.destroy();
      charts.clear();
      chartBox.textContent = '';
      const chosen = [...choose.querySelectorAll('input:checked')].map((i) => i.dataset.plot).slice(0, 8);
      for (const name of chosen) {
        const div = document.createElement('div');
        div.className = 'chart';
        div.dataset.plot = name;
        chartBox.appendChild(div);
        charts.set(name, new uPlot({
          title: name, width: 212, height: 120, legend: { show: false }, cursor: { show: false },
          scales: { x: { time: false } },
          series: [{}, { stroke: '#1f5fbf', width: 1 }],
        }, [[], []], div));
      }
      drawCharts();
    }
    function drawCharts() {
      const ticks = recent.map((s) => s.Ticks);
      for (const [name, chart] of charts) chart.setData([ticks, recent.map((s) => s[name])]);
    }
    let shownTicks = -1, lastLook = 0, lastCharts = 0;
    function restart() {
      recent.length = 0;
      rate.length = 0;
      shownTicks = -1;
      drawCharts();
    }
    function refresh(now) {
      // At most ten looks a second, twice while paused.
      if (now - lastLook < (panel.Paused ? 500 : 100)) return;
      lastLook = now;
      const ticks = panel.Ticks;
      if (recent.length > 0 && ticks < recent[recent.length - 1].Ticks) restart();
      rate.push([now, ticks]);
      while (rate.length > 2 && now - rate[1][0] >= 1000) rate.shift();
      const seconds = (now - rate[0][0]) / 1000;
      const perSecond = seconds > 0 ? (ticks - rate[0][1]) / seconds : 0;
      if (ticks !== shownTicks) {
        const s = stats();
        for (const name of names.slice(1)) cells.get(name).textContent = String(s[name]);
        recent.push(s);
        while (recent.length > 0 && recent[0].Ticks + 10000 < ticks) recent.shift();
        shownTicks = ticks;
      }
      cells.get('Ticks').textContent = String(ticks);
      cells.get('Ticks per second').textContent = perSecond.toFixed(1);
      cells.get('Force').textContent = panel.ForceSign > 0 ? 'Repel' : 'Attract';
      cells.get('Mouse radius').textContent = String(panel.Values.ScrollBar1);
      cells.get('Mouse').textContent = panel.MouseX + ', ' + panel.MouseY;
      step.disabled = panel.Paused === 0;
      if (now - lastCharts >= 250) {
        lastCharts = now;
        drawCharts();
      }
    }
    step.addEventListener('click', () => act('step'));
    placeCharts();
    return { refresh, restart };
  })();

  // ---- Keeping: snapshots, pictures, the session ----
  function tickName(prefix, ext) {
    return prefix + '-tick-' + panel.Ticks + ext;
  }
  function snapshotBytes() {
    const path = '/tmp/page-snapshot.snap';
    if (!native.action('save ' + path)) throw new Error(native.problem());
    const bytes = FS.readFile(path);
    FS.unlink(path);
    return bytes;
  }
  function loadBytes(bytes, name) {
    FS.writeFile(name, bytes);
    if (!native.action('load ' + name)) {
      FS.unlink(name);
      throw new Error(native.problem());
    }
    keepFile(name);
    record('load ' + name);
    refreshPanel();
    observer.restart();
    draw();
  }
  document.getElementById('new-world').addEventListener('click', () => {
    act('reset');
    observer.restart();
  });
  document.getElementById('save-snapshot').addEventListener('click', () => {
    offer(tickName('moveplate', '.snap'), snapshotBytes());
  });
  const fileInput = document.getElementById('snapshot-file');
  document.getElementById('open-snapshot').addEventListener('click', () => fileInput.click());
  fileInput.addEventListener('change', async () => {
    const file = fileInput.files[0];
    fileInput.value = '';
    if (!file) return;
    try {
      loadBytes(new Uint8Array(await file.arrayBuffer()), 'session.load-' + (++session.opened) + '.snap');
    } catch (e) {
      showBox(e.message);
    }
  });
  document.getElementById('save-picture').addEventListener('click', () => {
    const path = '/tmp/page-picture.png';
    if (!native.action('frame ' + path)) return showBox(native.problem());
    offer(tickName('moveplate', '.png'), FS.readFile(path), 'image/png');
    FS.unlink(path);
  });
  document.getElementById('save-session').addEventListener('click', () => {
    offer('session.script', sessionText(), 'text/plain');
    for (const [name, bytes] of session.files) offer(name, bytes);
  });

  // ---- The script interface ----
  window.moveplate = {
    // A whole script, as moveplate-headless runs it: what it prints; a line that cannot
    // run throws its message (what was printed before it is the error's `output`).
    run(text) {
      const status = native.run(String(text));
      const output = native.output();
      // The lines that ran join the session; a line that could not run stopped the script.
      const stoppedAt = status !== 0 ? Number((/^line (\d+):/.exec(native.problem()) || [])[1] || 0) : Infinity;
      String(text).split('\n').forEach((line, k) => {
        const l = line.replace(/\r$/, '');
        if (k + 1 >= stoppedAt || l.trim() === '' || l.trimStart().startsWith('#')) return;
        record(l);
        const load = /^load (.+)$/.exec(l);
        if (load && FS.analyzePath(load[1]).exists) keepFile(load[1]);
      });
      refreshPanel();
      draw();
      if (status !== 0) {
        const error = new Error(native.problem());
        error.output = output;
        throw error;
      }
      return output;
    },
    file(name) {
      return FS.readFile(name);
    },
    download(name) {
      offer(name, FS.readFile(name));
    },
    snapshot() {
      return snapshotBytes();
    },
    load(bytes) {
      loadBytes(bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes), 'session.load-' + (++session.opened) + '.snap');
    },
    // The window's controls as laid out.
    layout() {
      return JSON.parse(native.layout());
    },
    // The session so far as a script, and the snapshot files its load lines name.
    session() {
      return { script: sessionText(), files: Object.fromEntries(session.files) };
    },
  };

  refreshPanel();
  draw();
  requestAnimationFrame(animate);
  document.body.dataset.ready = '1';
})();
