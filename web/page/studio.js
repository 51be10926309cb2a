// The page: what the user chose, kept in the address too, sent to the worker;
// what it answers, shown. Only the newest choice is ever worked on.
'use strict';

const COLOUR_NAMES = ['black', 'blue', 'green', 'cyan', 'red', 'magenta', 'brown', 'light grey', 'dark grey',
  'light blue', 'light green', 'light cyan', 'light red', 'light magenta', 'yellow', 'white'];
const AUTO = -1;

const $ = (id) => document.getElementById(id);
const ui = {
  file: $('file'), drop: $('drop'), status: $('status'), palette: $('palette'), background: $('background'),
  dither: $('dither'), zoom: $('zoom'), chosen: $('chosen'), picture: $('picture'), source: $('source'),
  sourceView: $('source-view'), grid: $('grid'), gridSection: $('grid-section'),
  pic: $('download-pic'), qmg: $('download-qmg'),
};

function option(select, value, text) {
  const o = document.createElement('option');
  o.value = String(value);
  o.textContent = text;
  select.append(o);
}
// The palettes and dithers are the engine's, given once the worker has it.
option(ui.palette, 'auto', 'auto');
option(ui.background, 'auto', 'auto');
COLOUR_NAMES.forEach((name, i) => option(ui.background, i, `${i}: ${name}`));

// ---- The worker, and the one piece of work it does at a time --------------
const worker = new Worker(URL.createObjectURL(
  new Blob([$('worker-source').textContent], { type: 'text/javascript' })));
const replies = new Map();
let nextId = 1;
worker.onmessage = (event) => {
  const done = replies.get(event.data.id);
  replies.delete(event.data.id);
  done(event.data.result);
};
function ask(request) {
  return new Promise((resolve) => {
    const id = nextId++;
    replies.set(id, resolve);
    worker.postMessage({ ...request, id });
  });
}

const state = {
  file: null, generation: 0,  // the file the user chose last
  opened: -1,                 // the generation the worker holds
  kind: null,                 // 'image' or 'picture' once opened
  shown: null, ranked: null,  // the options of the picture and the grid shown
  previewed: true,            // the source has been asked for to show
  busy: false, chosenAt: 0,
};

function options() {
  const fit = document.querySelector('input[name=fit]:checked').value;
  return { palette: ui.palette.value, background: ui.background.value, dither: ui.dither.value, fit };
}
const number = (value) => (value === 'auto' ? AUTO : Number(value));

function setBusy(busy) {
  state.busy = busy;
  document.body.dataset.state = busy ? 'busy' : 'idle';
}

async function pump() {
  if (state.busy) return;
  const generation = state.generation;
  if (state.file && state.opened !== generation) {
    setBusy(true);
    const result = await ask({ type: 'open', file: state.file });
    state.opened = generation;
    setBusy(false);
    if (generation === state.generation) opened(result);
    return pump();
  }
  if (state.kind !== 'image' || state.opened !== generation) return;
  const o = options();
  const key = JSON.stringify(o);
  if (key !== state.shown) {
    setBusy(true);
    const result = await ask({ type: 'render', palette: number(o.palette), background: number(o.background),
                               dither: o.dither, fit: o.fit });
    setBusy(false);
    if (generation === state.generation && key === JSON.stringify(options())) rendered(result, key);
    return pump();
  }
  if (!state.previewed) {
    state.previewed = true;
    setBusy(true);
    const result = await ask({ type: 'preview' });
    setBusy(false);
    if (generation === state.generation && result.preview) {
      ui.source.width = result.preview.width;
      ui.source.height = result.preview.height;
      ui.source.getContext('bitmaprenderer').transferFromImageBitmap(result.preview);
      ui.sourceView.hidden = false;
    }
    return pump();
  }
  const gridKey = JSON.stringify({ dither: o.dither, fit: o.fit });
  if (gridKey !== state.ranked) {
    setBusy(true);
    const result = await ask({ type: 'ranking', dither: o.dither, fit: o.fit });
    setBusy(false);
    const now = options();
    if (generation === state.generation && gridKey === JSON.stringify({ dither: now.dither, fit: now.fit }))
      ranked(result, gridKey);
    return pump();
  }
}

// ---- What the worker answers -----------------------------------------------
function say(text, fault) {
  ui.status.textContent = text;
  ui.status.classList.toggle('fault', Boolean(fault));
}

function draw(canvas, pixels) {
  canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(pixels.buffer), 320, 200), 0, 0);
}

// NAME.EXT from the source's name: only its last dot is cut.
function outputName(extension) {
  const name = state.file.name;
  const dot = name.lastIndexOf('.');
  return (dot > 0 ? name.slice(0, dot) : name) + extension;
}

function offer(link, bytes, extension) {
  if (link.href) URL.revokeObjectURL(link.href);
  if (!bytes) {
    link.hidden = true;
    link.removeAttribute('href');
    return;
  }
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.download = link.textContent = outputName(extension);
  link.hidden = false;
}

function clearShown() {
  offer(ui.pic, null);
  offer(ui.qmg, null);
  ui.chosen.textContent = '';
  ui.picture.getContext('2d').clearRect(0, 0, 320, 200);
  ui.gridSection.hidden = true;
  ui.grid.replaceChildren();
  ui.sourceView.hidden = true;
}

function opened(result) {
  state.shown = state.ranked = null;
  clearShown();
  if (result.error) {
    state.kind = null;
    say(`${state.file.name}: ${result.error}`, true);
    return;
  }
  state.kind = result.kind === 'image' ? 'image' : 'picture';
  stepTimes = { ...result.times };
  document.body.dataset.kind = state.kind;
  if (state.kind === 'image') {
    state.previewed = false;
    say(`${state.file.name}: ${result.width}x${result.height} image`);
    return;
  }
  draw(ui.picture, result.pixels);
  shownNow();
  ui.chosen.textContent = `palette ${result.palette}, background ${result.background}`;
  say(`${state.file.name}: ok, a sound ${result.kind === 'PIC' ? 'picture (.PIC)' : 'packed picture (.QMG)'}`);
  offer(ui.pic, result.pic, '.PIC');
  offer(ui.qmg, result.qmg, '.QMG');
}

// How long the first picture of a file took, and the worker's steps: for the bench.
let stepTimes = {};
function shownNow(times) {
  Object.assign(stepTimes, times);
  if (!state.chosenAt) return;
  window.studioTimes = { firstPicture: performance.now() - state.chosenAt, ...stepTimes };
  state.chosenAt = 0;
}

function rendered(result, key) {
  if (result.error) {
    say(`${state.file.name}: ${result.error}`, true);
    return;
  }
  state.shown = key;
  draw(ui.picture, result.pixels);
  shownNow(result.times);
  const o = options();
  const auto = [o.palette === 'auto' ? 'palette' : '', o.background === 'auto' ? 'background' : '']
    .filter(Boolean).join(' and ');
  ui.chosen.textContent = `palette ${result.palette}, background ${result.background}` +
    (auto ? ` (auto chose the ${auto})` : '');
  offer(ui.pic, result.pic, '.PIC');
  offer(ui.qmg, result.qmg, '.QMG');
  markChosenCell(result.palette, result.background);
}

// Cells drawn a few at a time, so no frame of the page's thread takes long.
const CELLS_A_FRAME = 6;

function ranked(result, key) {
  if (result.error) return;
  state.ranked = key;
  const canvases = [];
  const cells = result.cells.map((cell, rank) => {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.palette = cell.palette;
    button.dataset.background = cell.background;
    button.title = `error ${cell.error.toFixed(4)}`;
    button.setAttribute('aria-label',
      `${rank + 1}: palette ${cell.palette}, background ${cell.background} (${COLOUR_NAMES[cell.background]})`);
    const canvas = document.createElement('canvas');
    canvas.width = cell.preview.width;
    canvas.height = cell.preview.height;
    canvases.push([canvas, cell.preview]);
    const caption = document.createElement('span');
    caption.textContent = `${cell.palette} / ${cell.background}`;
    button.append(canvas, caption);
    button.onclick = () => {
      ui.palette.value = String(cell.palette);
      ui.background.value = String(cell.background);
      changed();
    };
    item.append(button);
    return item;
  });
  ui.grid.replaceChildren(...cells);
  ui.gridSection.hidden = false;
  if (state.colours) markChosenCell(state.colours.palette, state.colours.background);
  const drawSome = () => {
    if (state.ranked !== key) return;
    for (const [canvas, preview] of canvases.splice(0, CELLS_A_FRAME))
      canvas.getContext('bitmaprenderer').transferFromImageBitmap(preview);
    if (canvases.length) requestAnimationFrame(drawSome);
  };
  drawSome();
}

function markChosenCell(palette, background) {
  state.colours = { palette, background };
  for (const button of ui.grid.querySelectorAll('button')) {
    const chosen = Number(button.dataset.palette) === palette && Number(button.dataset.background) === background;
    button.setAttribute('aria-pressed', String(chosen));
  }
}

// ---- The options in the address: #palette=3&background=0&dither=bayer&fit=fill
function fromAddress() {
  const values = new URLSearchParams(location.hash.slice(1));
  const set = (select, value) => {
    if (value !== null && [...select.options].some((o) => o.value === value)) select.value = value;
  };
  set(ui.palette, values.get('palette'));
  set(ui.background, values.get('background'));
  set(ui.dither, values.get('dither'));
  const fit = values.get('fit');
  if (fit === 'fit' || fit === 'fill') document.querySelector(`input[name=fit][value=${fit}]`).checked = true;
}

function toAddress() {
  const address = '#' + new URLSearchParams(options()).toString();
  if (address !== location.hash) history.replaceState(null, '', address);
}

function changed() {
  toAddress();
  pump();
}

function choose(file) {
  if (!file) return;
  state.file = file;
  state.generation += 1;
  state.chosenAt = performance.now();
  say(`${file.name}: opening...`);
  pump();
}

// ---- Events ------------------------------------------------------------------
for (const control of [ui.palette, ui.background, ui.dither]) control.addEventListener('change', changed);
for (const radio of document.querySelectorAll('input[name=fit]')) radio.addEventListener('change', changed);
ui.zoom.addEventListener('change', () => {
  document.body.dataset.zoom = ui.zoom.value;
  ui.picture.style.width = ui.zoom.value === '0' ? '' : `${320 * Number(ui.zoom.value)}px`;
});
ui.file.addEventListener('change', () => choose(ui.file.files[0]));
window.addEventListener('hashchange', () => {
  fromAddress();
  pump();
});
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  ui.drop.classList.add('dragging');
});
document.addEventListener('dragleave', () => ui.drop.classList.remove('dragging'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  ui.drop.classList.remove('dragging');
  choose(event.dataTransfer.files[0]);
});

setBusy(true);
ask({ type: 'choices' }).then((result) => {
  result.palettes.forEach((colours, i) =>
    option(ui.palette, i, `${i}: ${colours.map((colour) => COLOUR_NAMES[colour]).join(', ')}`));
  for (const name of result.dithers) option(ui.dither, name, name);
  fromAddress();
  toAddress();
  setBusy(false);
  document.body.dataset.ready = 'true';
  pump();
});
