// The picture studio in Debian's Chromium, opened from disk: its files held
// to qmg's for the same input, its pictures to qmg view's pixels, its faults
// to qmg's messages.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

function needed(what, install) {
  console.error(`the browser tests need ${what}: run tools/install-deps (${install})`);
  process.exit(1);
}
let chromium;
try {
  ({ chromium } = require('playwright-core'));
} catch (e) {
  needed("npm's playwright-core", 'npm ci in tests/web');
}

const PAGE = pathToFileURL(process.env.STUDIO_PAGE).href;
const QMG = process.env.QMG;
const FIXTURES = process.env.STUDIO_FIXTURES;
const SCREENSHOTS = process.env.STUDIO_SCREENSHOTS;
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
if (!fs.existsSync(CHROMIUM)) needed(`Chromium at ${CHROMIUM}`, "Debian's package chromium");

let browser;
let dir;

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quimp-studio-'));
  execFileSync(FIXTURES, ['images', dir]);
  // Without the networking switches Chromium keeps calling outside hosts.
  browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync'],
  });
});

after(async () => {
  await browser?.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

const file = (name) => path.join(dir, name);

// Each test's name begins with its key and a colon; STUDIO_TEST=KEY runs only
// that one (CTest runs each on its own, side by side), and a key no test has
// is a failure, not a run of nothing.
const only = process.env.STUDIO_TEST;
let registered = 0;
function studioTest(name, body) {
  if (only && !name.startsWith(only + ':')) return;
  registered += 1;
  test(name, body);
}

async function openPage(hash = '', viewport = { width: 1280, height: 900 }) {
  const page = await browser.newPage({ acceptDownloads: true, viewport });
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error));
  await page.goto(PAGE + hash);
  await page.waitForSelector('body[data-ready=true]');
  return page;
}

// Until the worker has done all there is to do for what the page shows.
async function settle(page) {
  await page.waitForFunction(() => document.body.dataset.state === 'idle', null, { timeout: 120000 });
}

async function choose(page, name) {
  await page.setInputFiles('#file', file(name));
  await settle(page);
}

async function download(page, id) {
  const [saved] = await Promise.all([page.waitForEvent('download'), page.click('#' + id)]);
  return { name: saved.suggestedFilename(), bytes: fs.readFileSync(await saved.path()) };
}

// What qmg import writes for `image` with `options`, and qmg pack of that picture.
function qmgFiles(image, options, name) {
  const picture = file(name + '.PIC');
  execFileSync(QMG, ['import', file(image), ...options, '-o', picture]);
  execFileSync(QMG, ['pack', picture]);
  return { pic: fs.readFileSync(picture), qmg: fs.readFileSync(file(name + '.QMG')) };
}

const canvasPixels = (page, selector = '#picture') =>
  page.$eval(selector, (canvas) => Array.from(canvas.getContext('2d').getImageData(0, 0, 320, 200).data));

// qmg view's PNG of `picture`, its pixels as RGBA decoded by the browser (a PNG is lossless).
async function viewPixels(page, picture) {
  const png = file(path.basename(picture) + '.png');
  execFileSync(QMG, ['view', picture, '-o', png]);
  return page.evaluate(async (data) => {
    const bitmap = await createImageBitmap(await (await fetch('data:image/png;base64,' + data)).blob());
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    canvas.getContext('2d').drawImage(bitmap, 0, 0);
    return Array.from(canvas.getContext('2d').getImageData(0, 0, bitmap.width, bitmap.height).data);
  }, fs.readFileSync(png).toString('base64'));
}

for (const image of ['native.png', 'photo.png', 'alpha.png', 'wide.png', 'tall.png']) {
  studioTest(`files ${image}: each dither and fit saves the files qmg import and qmg pack write`, async () => {
    const page = await openPage();
    const dithers = await page.$$eval('#dither option', (options) => options.map((o) => o.value));
    assert.ok(dithers.includes('floyd') && dithers.includes('bayer') && dithers.includes('none'), String(dithers));
    await choose(page, image);
    for (const dither of dithers) {
      for (const fit of ['fit', 'fill']) {
        await page.selectOption('#dither', dither);
        await page.check(`input[name=fit][value=${fit}]`);
        await settle(page);
        const base = path.basename(image, '.png');
        const pic = await download(page, 'download-pic');
        const qmg = await download(page, 'download-qmg');
        assert.equal(pic.name, base + '.PIC');
        assert.equal(qmg.name, base + '.QMG');
        const expected = qmgFiles(image, ['--dither', dither, '--' + fit], `${base}-${dither}-${fit}`);
        assert.ok(pic.bytes.equals(expected.pic), `${image} ${dither} ${fit}: the .PIC differs from qmg import's`);
        assert.ok(qmg.bytes.equals(expected.qmg), `${image} ${dither} ${fit}: the .QMG differs from qmg pack's`);
      }
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

studioTest('jpeg: a JPEG gives a sound picture, turned as its EXIF orientation says', async () => {
  const page = await openPage();
  for (const [image, size] of [['photo.jpg', '800x600'], ['turned.jpg', '800x600']]) {
    await choose(page, image);
    assert.match(await page.textContent('#status'), new RegExp(size));
    const pic = await download(page, 'download-pic');
    fs.writeFileSync(file('from-page.PIC'), pic.bytes);
    assert.equal(execFileSync(QMG, ['check', file('from-page.PIC')]).toString(), file('from-page.PIC') + ': ok\n');
  }
  await page.close();
});

studioTest('address: the options in the address set the controls, and the controls the address', async () => {
  const page = await openPage('#palette=3&background=0&dither=bayer&fit=fill');
  assert.equal(await page.inputValue('#palette'), '3');
  // The palettes are named by the engine's colours.
  assert.equal(await page.textContent('#palette option[value="3"]'), '3: light cyan, light magenta, white');
  assert.equal(await page.inputValue('#background'), '0');
  assert.equal(await page.inputValue('#dither'), 'bayer');
  assert.ok(await page.isChecked('input[name=fit][value=fill]'));
  await choose(page, 'photo.png');
  const pic = await download(page, 'download-pic');
  const expected = qmgFiles('photo.png', ['--palette', '3', '--background', '0', '--dither', 'bayer', '--fill'], 'addr');
  assert.ok(pic.bytes.equals(expected.pic));
  await page.selectOption('#palette', 'auto');
  await page.selectOption('#dither', 'none');
  assert.equal(await page.evaluate(() => location.hash), '#palette=auto&background=0&dither=none&fit=fill');
  await page.close();
});

studioTest('grid: the grid ranks the 96 as the engine does, and a cell chosen is the one saved', async () => {
  const page = await openPage();
  await choose(page, 'photo.png');
  const cells = await page.$$eval('#grid button', (buttons) =>
    buttons.map((b) => `${b.dataset.palette} ${b.dataset.background}`));
  // Ranked for the dither the page has chosen (the default, best), as auto ranked them.
  const dither = await page.inputValue('#dither');
  const engine = execFileSync(FIXTURES, ['rank', file('photo.png'), dither, 'fit']).toString().trim().split('\n');
  assert.equal(cells.length, 96);
  assert.deepEqual(cells, engine);
  // Auto's choice is the first, and marked.
  assert.match(await page.textContent('#chosen'), new RegExp(`palette ${engine[0].replace(' ', ', background ')}`));
  assert.equal(await page.getAttribute('#grid li:nth-child(1) button', 'aria-pressed'), 'true');

  const before = await download(page, 'download-pic');
  await page.click('#grid li:nth-child(7) button');
  await settle(page);
  const [palette, background] = engine[6].split(' ');
  assert.equal(await page.inputValue('#palette'), palette);
  assert.equal(await page.inputValue('#background'), background);
  assert.equal(await page.getAttribute('#grid li:nth-child(7) button', 'aria-pressed'), 'true');
  const after = await download(page, 'download-pic');
  assert.ok(!after.bytes.equals(before.bytes));
  assert.ok(after.bytes.equals(qmgFiles('photo.png', ['--palette', palette, '--background', background], 'cell').pic));
  await page.close();
});

studioTest('pictures: a .PIC and a .QMG opened show qmg view\'s pixels', async () => {
  const page = await openPage();
  qmgFiles('photo.png', ['--dither', 'bayer'], 'shown');
  // Without its extension a packed picture is known by its bytes, as qmg knows it.
  fs.copyFileSync(file('shown.QMG'), file('shown-packed'));
  for (const [picture, offered] of [['shown.PIC', 'download-qmg'], ['shown.QMG', 'download-pic'],
    ['shown-packed', 'download-pic']]) {
    await choose(page, picture);
    assert.match(await page.textContent('#status'), /ok/);
    assert.deepEqual(await canvasPixels(page), await viewPixels(page, file(picture)));
    assert.ok(await page.isVisible('#' + offered));
  }
  // What the page offers for each is what qmg pack and qmg unpack make of it.
  await choose(page, 'shown.PIC');
  assert.ok((await download(page, 'download-qmg')).bytes.equals(fs.readFileSync(file('shown.QMG'))));
  await page.close();
});

studioTest('bad files: each shows its message, and the next good file still works', async () => {
  const good = qmgFiles('photo.png', [], 'sound');
  fs.writeFileSync(file('cut.QMG'), good.qmg.subarray(0, 900));
  fs.writeFileSync(file('short.PIC'), good.pic.subarray(0, 1000));
  const bent = Buffer.from(good.qmg);
  bent[4] = 0x01;  // in the header notice, which is printable
  fs.writeFileSync(file('bent.QMG'), bent);
  const checked = (name) => {
    const run = spawnSync(QMG, ['check', file(name)]);
    return run.stdout.toString().trim().replace(file(name), name);
  };
  const imported = (name) => {
    const run = spawnSync(QMG, ['import', file(name), '-o', file('never.PIC')]);
    return run.stderr.toString().split('\n')[0].replace(`qmg import: ${file(name)}: `, '');
  };
  const cases = [
    ['notes.txt', 'notes.txt: not a PNG or JPEG image, nor a .PIC or .QMG picture'],
    ['cut-short.png', 'cut-short.png: the image cannot be decoded: it is cut short or corrupt'],
    ['huge.png', 'huge.png: ' + imported('huge.png')],
    ['cut.QMG', checked('cut.QMG')],
    ['short.PIC', checked('short.PIC')],
    ['bent.QMG', checked('bent.QMG')],
  ];
  const page = await openPage();
  for (const [name, message] of cases) {
    await choose(page, name);
    assert.equal(await page.textContent('#status'), message);
    assert.ok(await page.$eval('#status', (status) => status.classList.contains('fault')));
    assert.ok(await page.isHidden('#download-pic'));
    await choose(page, 'photo.png');
    assert.match(await page.textContent('#status'), /photo.png: 800x600 image/);
    assert.ok((await download(page, 'download-pic')).bytes.equals(good.pic), `after ${name}`);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

studioTest('long tasks: a 12-megapixel JPEG re-renders with the page\'s thread never blocked over 100 ms', async () => {
  const page = await openPage();
  await page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longTasks.push(entry.duration);
    }).observe({ type: 'longtask' });
  });
  await choose(page, 'twelve-megapixels.jpg');
  assert.match(await page.textContent('#status'), /4000x3000/);
  for (const [control, value] of [['#dither', 'bayer'], ['#palette', '4'], ['#background', '1']]) {
    await page.selectOption(control, value);
    await settle(page);
  }
  await page.check('input[name=fit][value=fill]');
  await settle(page);
  const longest = Math.max(0, ...(await page.evaluate(() => window.longTasks)));
  assert.ok(longest <= 100, `the page's thread was blocked for ${longest} ms`);
  await page.close();
});

studioTest('widths: the page works by keyboard and at 360 and 1280 pixels wide', async () => {
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  for (const width of [360, 1280]) {
    const page = await openPage('', { width, height: 900 });
    await choose(page, 'photo.png');
    for (const label of ['Palette', 'Background', 'Dither', 'Zoom'])
      assert.equal(await page.getByLabel(label, { exact: true }).count(), 1, label);
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `${width} px: ${overflow} px wider than the window`);
    const box = await page.locator('#picture').boundingBox();
    assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `${width} px: the picture is not 4:3`);
    await page.screenshot({ path: path.join(SCREENSHOTS, `studio-${width}.png`), fullPage: width > 360 });
    // Tab through the controls to the download and take it with Enter.
    await page.focus('#file');
    let focused = '';
    for (let i = 0; i < 20 && focused !== 'download-pic'; ++i) {
      await page.keyboard.press('Tab');
      focused = await page.evaluate(() => document.activeElement.id);
    }
    assert.equal(focused, 'download-pic');
    const [saved] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
    assert.equal(saved.suggestedFilename(), 'photo.PIC');
    await page.close();
  }
});

if (registered === 0) throw new Error(`no browser test has the key ${only}`);
