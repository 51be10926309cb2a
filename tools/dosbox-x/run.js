#!/usr/bin/env node
// Runs DOS commands on DOSBox-X (the npm package `emulators`), headless, and
// brings back the files of drive C:, the last command's exit status and the
// text screen.
//
//   node tools/dosbox-x/run.js [options] [--] COMMAND...
//
//   --c DIR            drive C: (the current drive); its files come back here
//   --mount X=DIR      another drive X: with the files of DIR (read back: no)
//   --floppy IMG       a floppy image as A:, written back after the run
//   --machine NAME     mda, hercules, cga, cga_mono, ega, vgaonly, svga_s3 (default);
//                      DOSBox-X takes a name it does not know as svga_s3, silently
//   --cputype TYPE     8086, 186, 286, 386, 486, pentium, ... (default: DOSBox-X's)
//   --timeout SECONDS  the longest the run may take (default 60)
//   --report DIR       writes STATUS.TXT (the exit status) and SCREEN.BIN
//                      (video mode, cursor row and column, 80 x 25 cells)
//
// Each COMMAND is a line of the batch file that DOS's shell runs on C:. The
// exit status printed is the last command's, 0 to 255. Exit status of this
// script: 0 when the commands ran to the end, 3 on a timeout, 2 on bad use.
'use strict';

const fs = require('fs');
const path = require('path');
const NodeModule = require('module');

const DIST = path.join(__dirname, 'node_modules', 'emulators', 'dist') + path.sep;
const HELPERS = process.env.DOSBOX_X_HELPERS || path.join(__dirname, '..', '..', 'build', 'dos', 'dosbox-x');
const POLL_MS = 20;
const WORK = 'run';     // our files on the emulator's own file system, under its home
const KEEP = '.keep';   // the placeholder that makes an empty directory exist there

function usage(message) {
  process.stderr.write(`dosbox-x: ${message}\n` +
    'usage: run.js --c DIR [--mount X=DIR] [--floppy IMG] [--machine NAME] [--cputype TYPE]\n' +
    '              [--timeout SECONDS] [--report DIR] [--] COMMAND...\n');
  process.exit(2);
}

function parse(argv) {
  const options = { c: null, mounts: [], floppy: null, machine: 'svga_s3', cputype: null, timeout: 60,
                    report: null, commands: [] };
  for (let i = 0; i < argv.length; ++i) {
    const arg = argv[i];
    const value = () => (i + 1 < argv.length ? argv[++i] : usage(`${arg} needs a value`));
    if (arg === '--') { options.commands.push(...argv.slice(i + 1)); break; }
    else if (arg === '--c') options.c = value();
    else if (arg === '--mount') {
      const m = /^([d-xD-X])=(.+)$/.exec(value());
      if (!m) usage('--mount takes X=DIR, X from D to X');
      options.mounts.push({ letter: m[1].toUpperCase(), dir: m[2] });
    } else if (arg === '--floppy') options.floppy = value();
    else if (arg === '--machine') options.machine = value();
    else if (arg === '--cputype') options.cputype = value();
    else if (arg === '--timeout') options.timeout = Number(value());
    else if (arg === '--report') options.report = value();
    else if (arg.startsWith('--')) usage(`unknown option ${arg}`);
    else options.commands.push(arg);
  }
  if (!options.c) usage('--c DIR is missing');
  if (options.commands.length === 0) usage('no command');
  if (!(options.timeout > 0)) usage('--timeout takes a number of seconds');
  if (!/^[a-z0-9_]+$/.test(options.machine) || (options.cputype && !/^[a-z0-9_]+$/.test(options.cputype)))
    usage('bad machine or CPU type');
  return options;
}

// ---- The emulator's loader, with its yields tamed --------------------------
//
// The core hands control back to Node about every 24 ms wherever it is, also
// from inside nested calls (a console write drawing through INT 10h, a file
// closed at a program's exit) that do not survive the unwinding: the
// emulator then dies ("unreachable", "null function"). A yield is let
// through only from the emulator's main loop at top level or from the loop
// that runs a program the shell started; elsewhere it is skipped, and the
// next one comes a few milliseconds later.

function loadSymbols() {
  const names = new Map();
  for (const line of fs.readFileSync(DIST + 'wdosbox-x.js.symbols', 'utf8').split('\n')) {
    const colon = line.indexOf(':');
    if (colon > 0) names.set(Number(line.slice(0, colon)), line.slice(colon + 1));
  }
  return names;
}

function yieldAllowed(names) {
  const saved = Error.stackTraceLimit;
  Error.stackTraceLimit = 16;
  const stack = new Error().stack;
  Error.stackTraceLimit = saved;
  const frames = [];
  const pattern = /wasm-function\[(\d+)\]/g;
  let m;
  while ((m = pattern.exec(stack)) !== null && frames.length < 5) frames.push(names.get(Number(m[1])) || '?');
  // frames[0] is the sleep itself.
  if (frames[1] !== 'Normal_Loop()' || frames[2] !== 'DOSBOX_RunMachine()') return false;
  if (frames[3] !== undefined && frames[3].startsWith('jsdos_main')) return true;
  return frames[3] === 'CALLBACK_RunRealInt(unsigned char)' && frames[4] !== undefined &&
         frames[4].startsWith('DOS_Shell::Execute(');
}

function installTamedLoader() {
  const loader = DIST + 'wdosbox-x.js';
  let source = fs.readFileSync(loader, 'utf8');
  const skippable = 'if(!nonSkippable&&now-Module.last_wakeup<24){return}';
  if (!source.includes(skippable))
    throw new Error('the emulator loader is not the one this driver knows (emulators 8.4.2)');
  source = source.replace(skippable, skippable + 'if(globalThis.quimpYieldAllowed&&!globalThis.quimpYieldAllowed())return;');
  const names = loadSymbols();
  globalThis.quimpYieldAllowed = () => yieldAllowed(names);
  const module = new NodeModule(loader, null);
  module.filename = loader;
  module.paths = NodeModule._nodeModulePaths(DIST);
  module._compile(source, loader);
  module.loaded = true;
  require.cache[loader] = module;
}

// ---- Files in and out -------------------------------------------------------

// Every file under `dir`, as paths relative to it with '/'.
function listFiles(dir, prefix = '') {
  const files = [];
  for (const entry of fs.readdirSync(path.join(dir, prefix), { withFileTypes: true })) {
    const relative = prefix ? `${prefix}/${entry.name}` : entry.name;
    if (entry.isDirectory()) files.push({ relative, directory: true }, ...listFiles(dir, relative));
    else if (entry.isFile()) files.push({ relative, directory: false });
  }
  return files;
}

// A copy of the bytes: readFileSync's buffer may be a view into a shared pool.
function bytesOf(file) {
  return new Uint8Array(fs.readFileSync(file));
}

function driveEntries(emulatorDir, hostDir) {
  const entries = [];
  const files = listFiles(hostDir);
  for (const file of files)
    if (!file.directory) entries.push({ path: `${emulatorDir}/${file.relative}`, contents: bytesOf(path.join(hostDir, file.relative)) });
  // A directory exists there only with a file in it: an empty one gets a
  // placeholder, which does not come back.
  if (files.length === 0) entries.push({ path: `${emulatorDir}/${KEEP}`, contents: new Uint8Array(0) });
  for (const file of files)
    if (file.directory && !files.some(f => f.relative.startsWith(file.relative + '/')))
      entries.push({ path: `${emulatorDir}/${file.relative}/${KEEP}`, contents: new Uint8Array(0) });
  return entries;
}

function findNode(tree, parts) {
  let node = tree;
  for (const part of parts) {
    node = (node.nodes || []).find(n => n.name === part);
    if (!node) return null;
  }
  return node;
}

function treeFiles(node, prefix = '') {
  const files = [];
  for (const child of node.nodes || []) {
    const relative = prefix ? `${prefix}/${child.name}` : child.name;
    if (child.nodes) files.push({ relative, directory: true }, ...treeFiles(child, relative));
    else files.push({ relative, directory: false });
  }
  return files;
}

// Drive C:'s files as DOS left them, written over the host directory.
async function bringBack(ci, tree, hostDir) {
  const drive = findNode(tree, [WORK, 'C']);
  if (!drive) return;
  const after = treeFiles(drive).filter(f => path.posix.basename(f.relative) !== KEEP);
  const names = new Set(after.map(f => f.relative));
  for (const file of listFiles(hostDir).reverse())
    if (!names.has(file.relative)) fs.rmSync(path.join(hostDir, file.relative), { recursive: true, force: true });
  for (const file of after) {
    const target = path.join(hostDir, file.relative);
    if (file.directory) { fs.mkdirSync(target, { recursive: true }); continue; }
    fs.writeFileSync(target, await ci.fsReadFile(`${WORK}/C/${file.relative}`));
  }
}

// ---- The run ------------------------------------------------------------------

function configuration(options) {
  const lines = ['[sdl]', 'autolock=false', '[dosbox]', `machine=${options.machine}`, 'memsize=16',
                 '[cpu]', 'core=normal', 'cycles=max'];
  if (options.cputype) lines.push(`cputype=${options.cputype}`);
  lines.push('[mixer]', 'nosound=true', '[speaker]', 'pcspeaker=false',
             // Short: a long autoexec crashes the emulator. The rest is in DRIVER.BAT.
             '[autoexec]', `mount y ${WORK}/Y`, 'y:\\driver.bat');
  return lines.join('\n') + '\n';
}

// Status ladder, screen copy, end marker, and a wait for a key that keeps
// the emulator at a program's loop (at the shell's prompt it would yield
// only from nested calls).
function driverBatch(options) {
  const lines = ['@echo off', `mount c ${WORK}/C`];
  for (const m of options.mounts) lines.push(`mount ${m.letter.toLowerCase()} ${WORK}/${m.letter}`);
  if (options.floppy) lines.push(`imgmount a ${WORK}/FLOPPY.IMG -t floppy`);
  lines.push('c:', 'cd \\', 'cls', 'call y:\\commands.bat');
  for (let n = 255; n >= 1; --n) lines.push(`if errorlevel ${n} goto e${n}`);
  lines.push('echo 0 > y:\\status.txt', 'goto done');
  for (let n = 1; n <= 255; ++n) lines.push(`:e${n}`, `echo ${n} > y:\\status.txt`, 'goto done');
  lines.push(':done', 'y:\\screen.com', 'echo done > y:\\done.txt', 'y:\\wait.com');
  return lines.join('\r\n') + '\r\n';
}

function sleep(ms) {
  return new Promise(resolve => setTimeout(resolve, ms));
}

// Code page 437's shades, frames and blocks, B0h to DFh.
const CP437_BOXES = '░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀';

// A screen copy ('E' or 'W', mode, row, column, cells) as text.
function describeScreen(screen) {
  if (screen.length < 4 + 4000) return '(no screen copy)\n';
  let text = `mode ${screen[1]}, cursor at row ${screen[2]} column ${screen[3]}\n`;
  for (let r = 0; r < 25; ++r) {
    let row = '';
    for (let c = 0; c < 80; ++c) {
      const ch = screen[4 + (r * 80 + c) * 2];
      row += ch >= 0x20 && ch < 0x7f ? String.fromCharCode(ch)
           : ch >= 0xB0 && ch <= 0xDF ? CP437_BOXES[ch - 0xB0] : ch === 0 ? ' ' : '.';
    }
    text += `|${row.trimEnd()}\n`;
  }
  return text;
}

// Runs the commands; gives { finished, status, screen, seen } and leaves
// drive C:'s files (and the floppy) as DOS left them. `seen` says what a
// run that timed out had got to.
async function runOnDosboxX(options) {
  installTamedLoader();
  require(DIST + 'emulators.js');
  const emulators = globalThis.emulators;
  emulators.pathPrefix = DIST;

  const text = s => new Uint8Array(Buffer.from(s, 'latin1'));
  const entries = [configuration(options),
                   { path: `${WORK}/Y/DRIVER.BAT`, contents: text(driverBatch(options)) },
                   { path: `${WORK}/Y/COMMANDS.BAT`, contents: text(options.commands.join('\r\n') + '\r\n') },
                   { path: `${WORK}/Y/SCREEN.COM`, contents: bytesOf(path.join(HELPERS, 'SCREEN.COM')) },
                   { path: `${WORK}/Y/WAIT.COM`, contents: bytesOf(path.join(HELPERS, 'WAIT.COM')) },
                   ...driveEntries(`${WORK}/C`, options.c)];
  for (const m of options.mounts) entries.push(...driveEntries(`${WORK}/${m.letter}`, m.dir));
  if (options.floppy) entries.push({ path: `${WORK}/FLOPPY.IMG`, contents: bytesOf(options.floppy) });

  const messages = [];
  const deadline = Date.now() + options.timeout * 1000;
  const ci = await emulators.dosboxXDirect(entries);
  ci.events().onMessage((type, ...args) => messages.push(`${type}: ${args.join(' ')}`));
  let tree = null;
  while (Date.now() < deadline) {
    tree = await ci.fsTree();
    if (findNode(tree, [WORK, 'Y', 'DONE.TXT'])) break;
    tree = null;
    await sleep(POLL_MS);
  }

  if (!tree) {
    const last = await Promise.race([ci.fsTree(), sleep(1000).then(() => null)]);
    const drive = last && findNode(last, [WORK, 'C']);
    const seen = (drive ? `drive C: then held: ${treeFiles(drive).map(f => f.relative).join(' ')}\n`
                        : 'the emulator had not started\n') + messages.slice(-20).join('\n');
    return { finished: false, seen };
  }
  const status = Buffer.from(await ci.fsReadFile(`${WORK}/Y/STATUS.TXT`)).toString('latin1').trim();
  const screen = Buffer.from(await ci.fsReadFile(`${WORK}/Y/SCREEN.BIN`));
  await bringBack(ci, tree, options.c);
  if (options.floppy) fs.writeFileSync(options.floppy, await ci.fsReadFile(`${WORK}/FLOPPY.IMG`));
  return { finished: true, status, screen };
}

async function main() {
  const options = parse(process.argv.slice(2));
  const result = await runOnDosboxX(options);
  if (!result.finished) {
    process.stdout.write(`dosbox-x: timed out after ${options.timeout} s on ${options.machine}` +
                         `${options.cputype ? ', cputype ' + options.cputype : ''}\n${result.seen}\n`);
    process.exit(3);
  }
  if (options.report) {
    fs.mkdirSync(options.report, { recursive: true });
    fs.writeFileSync(path.join(options.report, 'STATUS.TXT'), result.status + '\n');
    fs.writeFileSync(path.join(options.report, 'SCREEN.BIN'), result.screen);
  }
  process.stdout.write(`exit status ${result.status}\n` + describeScreen(result.screen));
  // The emulator's exit can wait on its own timers: the results are out.
  process.exit(0);
}

module.exports = { runOnDosboxX, describeScreen };

if (require.main === module) {
  main().catch(error => {
    process.stdout.write(`dosbox-x: ${error && error.stack ? error.stack : error}\n`);
    process.exit(1);
  });
}
