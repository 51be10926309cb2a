#!/usr/bin/env node
// QUIMP.COM once on DOSBox-X, headless, on a copy of a folder of pictures.
//
//   QUIMP_COM=FILE KEYFEED_COM=FILE DOSBOX_X_HELPERS=DIR \
//   node tools/dosbox-x/quimp.js [--machine NAME] [--cputype TYPE] [--timeout SECONDS] FOLDER
//
// The name to type comes from standard input (asked for on a terminal). QUIMP
// runs under the DOS tests' key feeder, which types the name and Enter and
// then hands a space bar to a failure notice; the screen at each of QUIMP's
// key waits and at its end is printed, with the exit status. Files that the
// run made or changed are copied back into FOLDER; nothing there is removed.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');
const { runOnDosboxX, describeScreen } = require('./run.js');

// The programs, as tools/dosbox-run hands them over: this driver knows no build folder.
const QUIMP_COM = process.env.QUIMP_COM ? path.resolve(process.env.QUIMP_COM) : '';
const KEYFEED_COM = process.env.KEYFEED_COM ? path.resolve(process.env.KEYFEED_COM) : '';
const FEEDER_FILES = ['KEYS.TXT', 'RESULT.TXT', 'SCREENS.BIN'];
const COPY_SIZE = 4 + 80 * 25 * 2;
const KEY_ENTER = 0x1C0D;
const KEY_SPACE = 0x3920;

function fail(message, status = 2) {
  process.stderr.write(`dosbox-run: ${message}\n`);
  process.exit(status);
}

function parse(argv) {
  const options = { machine: 'svga_s3', cputype: null, timeout: 60, folder: '.' };
  for (let i = 0; i < argv.length; ++i) {
    const arg = argv[i];
    const value = () => (i + 1 < argv.length ? argv[++i] : fail(`${arg} needs a value`));
    if (arg === '--machine') options.machine = value();
    else if (arg === '--cputype') options.cputype = value();
    else if (arg === '--timeout') options.timeout = Number(value());
    else if (arg.startsWith('-')) fail(`unknown option ${arg}`);
    else options.folder = arg;
  }
  return options;
}

async function typedName() {
  const lines = readline.createInterface({ input: process.stdin, output: process.stdin.isTTY ? process.stdout : null });
  if (process.stdin.isTTY) process.stdout.write('The picture to pack, as you would type it to QUIMP: ');
  for await (const line of lines) {
    lines.close();
    return line;
  }
  return '';
}

// The key feeder's list: the typed line as characters, Enter, then a space
// bar for each key wait of the program.
function keysText(name) {
  const hex = key => key.toString(16).toUpperCase().padStart(4, '0');
  const typed = [...Buffer.from(name, 'latin1')].map(hex);
  return `${typed.join(' ')} ${hex(KEY_ENTER)}\r\n--\r\n${hex(KEY_SPACE)}\r\n`;
}

// Files under `dir` as relative paths.
function files(dir, prefix = '') {
  const found = [];
  for (const entry of fs.readdirSync(path.join(dir, prefix), { withFileTypes: true })) {
    const relative = path.join(prefix, entry.name);
    if (entry.isDirectory()) found.push(...files(dir, relative));
    else if (entry.isFile()) found.push(relative);
  }
  return found;
}

async function main() {
  const options = parse(process.argv.slice(2));
  for (const [name, file] of [['QUIMP_COM', QUIMP_COM], ['KEYFEED_COM', KEYFEED_COM]]) {
    if (!file) fail(`${name} names no program (tools/dosbox-run hands it over)`, 1);
    if (!fs.existsSync(file)) fail(`${file} is missing; build it with: cmake --workflow --preset default`, 1);
  }
  if (!fs.statSync(options.folder, { throwIfNoEntry: false })?.isDirectory()) fail(`no folder ${options.folder}`, 1);
  const name = await typedName();

  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quimp-dosbox-x-'));
  const drive = path.join(work, 'c');
  fs.cpSync(options.folder, drive, { recursive: true });
  const before = new Map(files(drive).map(f => [f, fs.readFileSync(path.join(drive, f))]));
  fs.writeFileSync(path.join(drive, 'KEYS.TXT'), keysText(name));

  const result = await runOnDosboxX({
    c: drive, mounts: [{ letter: 'D', dir: path.dirname(QUIMP_COM) }, { letter: 'E', dir: path.dirname(KEYFEED_COM) }],
    floppy: null, machine: options.machine, cputype: options.cputype, timeout: options.timeout,
    commands: [`E:\\${path.basename(KEYFEED_COM)} D:\\${path.basename(QUIMP_COM)}`],
  });
  if (!result.finished) {
    fs.rmSync(work, { recursive: true, force: true });
    fail(`QUIMP did not end within ${options.timeout} s\n${result.seen}`, 3);
  }

  let status = result.status;
  const resultFile = path.join(drive, 'RESULT.TXT');
  if (fs.existsSync(resultFile)) {
    status = /exit (\d+)/.exec(fs.readFileSync(resultFile, 'latin1'))?.[1] ?? '?';
    const screens = fs.readFileSync(path.join(drive, 'SCREENS.BIN'));
    for (let at = 0; at + COPY_SIZE <= screens.length; at += COPY_SIZE) {
      const copy = screens.subarray(at, at + COPY_SIZE);
      process.stdout.write(copy[0] === 0x57 ? '\nAt a key wait (a space bar is handed over):\n' : '\nAt the end:\n');
      process.stdout.write(describeScreen(copy));
    }
  } else {
    // The feeder did not run (an older processor refuses it too).
    process.stdout.write(describeScreen(result.screen));
  }
  for (const file of files(drive)) {
    if (FEEDER_FILES.includes(file)) continue;
    const bytes = fs.readFileSync(path.join(drive, file));
    if (before.has(file) && before.get(file).equals(bytes)) continue;
    fs.mkdirSync(path.dirname(path.join(options.folder, file)), { recursive: true });
    fs.writeFileSync(path.join(options.folder, file), bytes);
    process.stdout.write(`written: ${file}\n`);
  }
  fs.rmSync(work, { recursive: true, force: true });
  process.stdout.write(`QUIMP's exit status: ${status}\n`);
  process.exit(0);
}

main().catch(error => fail(error && error.stack ? error.stack : String(error), 1));
