// The page in a real browser: Debian's chromium, headless, driven by puppeteer-core. The page
// is served by `python3 -m http.server` from the built folder, and every request the browser
// makes goes through a proxy of this test that records it and forwards only to that server.
// Each file is also converted by the command line; the page's downloads must be the same bytes
// and its failure lines the same messages.
//
//   MRV2PSD_SITE        the built page (scripts/build-web.sh)
//   MRV2PSD_CLI         the command line, build/app/cli/mrv2psd
//   MRV2PSD_EXAMPLES    the example documents, examples/
//   MRV2PSD_MAKE_DOC    bench/make_bench_doc, which writes a document of many compressed pieces
//   MRV2PSD_MAKE_NAMES  tools/mrvwriter/make_names_doc, a document of every code page 932 name
//                       byte and pair
//   MRV2PSD_SCREENSHOT  optional: where to save a picture of the page after a drop
//
// The large output's test also prints the tab's peak memory (its renderer's peak resident set).

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { unzipSync } from 'fflate';
import puppeteer from 'puppeteer-core';

import { startSiteServer } from './site-server.mjs';

const site = path.resolve(process.env.MRV2PSD_SITE ?? 'build-web/site');
const cli = path.resolve(process.env.MRV2PSD_CLI ?? 'build/app/cli/mrv2psd');
const examples = path.resolve(process.env.MRV2PSD_EXAMPLES ?? 'examples');
const makeDoc = path.resolve(process.env.MRV2PSD_MAKE_DOC ?? 'build/bench/make_bench_doc');
const makeNames = path.resolve(process.env.MRV2PSD_MAKE_NAMES ??
                               'build/tools/mrvwriter/make_names_doc');
const screenshot = process.env.MRV2PSD_SCREENSHOT;

const kLoadFailed = 'MORVAファイルの読み込みに失敗しました。';
const kNotMrv = '.mrvファイルではないため変換しませんでした。';
const kTooLarge = 'この文書はブラウザのタブのメモリに収まりません。';
const kHeaderBytes = 12;
const kHugeName = 'huge.mrv';
const kTooLargeName = 'too-large.mrv';
const kTimeoutMs = 60000;
const kFailedFormat = (names) => `${names.length}個のファイルは変換できませんでした: ${names.join('、')}。`;
const kSkippedFormat = (names) =>
  `${names.length}個のファイルは.mrvファイルではないため変換しませんでした: ${names.join('、')}。`;
// axe-core's rules for WCAG 2.1 A and AA, and its best practices.
const kAxeTags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'];
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'),
                                  'utf8');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'mrv2psd-web-'));
const inputs = path.join(work, 'inputs');
const downloads = path.join(work, 'downloads');
fs.mkdirSync(inputs);
fs.mkdirSync(downloads);

// --- the files -------------------------------------------------------------------------

function exampleBytes(name) {
  return fs.readFileSync(path.join(examples, name));
}

function withPayloadSize(bytes, change) {
  const copy = Buffer.from(bytes);
  copy.writeUInt32LE(copy.readUInt32LE(8) + change, 8);
  return copy;
}

// A document of 6 MB of pixels whose compressed stream spans many of the pieces the page's
// inflater feeds the browser; made once.
let largeDocument = null;
function largeBytes() {
  if (!largeDocument) {
    const file = path.join(work, 'large.mrv');
    execFileSync(makeDoc, ['2', '3', '1000', file]);
    largeDocument = fs.readFileSync(file);
  }
  return largeDocument;
}

// Names in every byte and pair of code page 932, each decoded by the page as by the desktop.
let namesDocument = null;
function namesBytes() {
  if (!namesDocument) {
    const file = path.join(work, 'names.mrv');
    execFileSync(makeNames, [file]);
    namesDocument = fs.readFileSync(file);
  }
  return namesDocument;
}

// The check boxes, each as the command line's flag.
const kOptionFlags = {
  transparent: '-t',
  unicodeNames: '--unicode-names',
  preview: '--preview',
  rle: '--rle',
  pagePalettes: '--page-palettes',
  swatches: '--swatches',
};
const kNoOptions = {
  transparent: false, unicodeNames: false, preview: false, rle: false, pagePalettes: false,
  swatches: false,
};
// The swatch files beside an output, named as it is.
const kSwatchExtensions = ['.aco', '.gpl'];
// What a first visit ticks: the file for editors.
const kFirstVisit = { ...kNoOptions, unicodeNames: true, preview: true, rle: true,
                      pagePalettes: true };

function describeOptions(options) {
  const on = Object.keys(kOptionFlags).filter((option) => options[option]);
  return on.length > 0 ? on.join(' + ') : 'none';
}

// The examples and the names: every file that converts, and small.
function documentFiles() {
  const files = {};
  for (const name of fs.readdirSync(examples).filter((n) => n.endsWith('.mrv')).sort()) {
    files[name] = exampleBytes(name);
  }
  files['風景 コピー.mrv'] = exampleBytes('landscape.mrv');
  files['names.mrv'] = namesBytes();
  return files;
}

// Every example, plus files that take the other roads through the page's inflater: bytes
// after the stream (ignored), a stream cut short, a broken checksum, a declared size one off
// either way, a declared payload far past what its stream can hold, a payload past the page's
// memory budget that its stream could hold (never inflated), not a document at all;
// and a large document, alone and followed by bytes that are not its stream.
function inputFiles() {
  const files = documentFiles();
  const sample = exampleBytes('sprites.mrv');
  files['trailing.MRV'] = Buffer.concat([sample, Buffer.alloc(100, 0x5a)]);
  files['cut.mrv'] = sample.subarray(0, sample.length - 7);
  const checksum = Buffer.from(sample);
  checksum[checksum.length - 1] ^= 0x01;
  files['checksum.mrv'] = checksum;
  files['size-minus-one.mrv'] = withPayloadSize(sample, -1);
  files['size-plus-one.mrv'] = withPayloadSize(sample, +1);
  const huge = Buffer.from(sample.subarray(0, kHeaderBytes));
  huge.writeUInt32LE(0xffffffff, 8);
  files[kHugeName] = Buffer.concat([huge, sample.subarray(kHeaderBytes)]);
  const tooLarge = Buffer.from(sample.subarray(0, kHeaderBytes));
  tooLarge.writeUInt32LE(0x48000000, 8);  // 1.125 GiB, at most 1032 times 1.2 MB
  files[kTooLargeName] = Buffer.concat([tooLarge, Buffer.alloc(1200000, 0x78)]);
  files['not-a-document.mrv'] = Buffer.from('This is not a Morva document.\n');
  files['large.mrv'] = largeBytes();
  files['large-trailing.mrv'] = Buffer.concat([largeBytes(), Buffer.alloc(5000, 0x78)]);
  return files;
}

// What the command line makes of the same file with the same options: its output bytes (and
// its swatch files by extension, when asked for), or its message.
const cliResults = new Map();
function cliResult(name, bytes, options) {
  const key = `${describeOptions(options)}:${name}`;
  if (!cliResults.has(key)) cliResults.set(key, runCli(name, bytes, options));
  return cliResults.get(key);
}

function runCli(name, bytes, options) {
  // The command line's budget is what this machine can give, which may well hold the 4 GiB
  // (or 1.125 GiB) these files declare: it then takes its time and memory to find the payload
  // too short. The page has far less; its refusal is the same message.
  if (name === kHugeName || name === kTooLargeName) return { message: kLoadFailed };
  const dir = fs.mkdtempSync(path.join(work, 'cli-'));
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  const flags = Object.keys(kOptionFlags).filter((o) => options[o]).map((o) => kOptionFlags[o]);
  // The boxes off are the plain file; each box ticked turns its choice back on.
  const args = ['--plain', ...flags, file];
  let stderr = '';
  // Under a Japanese locale, the page's language: the command line's reasons are Japanese too.
  const env = { ...process.env, LANG: 'ja_JP.UTF-8' };
  delete env.LC_ALL;
  delete env.LC_MESSAGES;
  try {
    execFileSync(cli, args, { stdio: ['ignore', 'pipe', 'pipe'], env });
  } catch (error) {
    stderr = error.stderr.toString();
  }
  const outputs = fs.readdirSync(dir).filter((n) => n.endsWith('.psd'));
  if (outputs.length === 1) {
    const swatches = {};
    for (const extension of kSwatchExtensions) {
      const swatch = path.join(dir, outputs[0].replace(/\.psd$/, extension));
      if (fs.existsSync(swatch)) swatches[extension] = fs.readFileSync(swatch);
    }
    return { psd: fs.readFileSync(path.join(dir, outputs[0])), swatches };
  }
  const prefix = `mrv2psd: ${file}: `;
  const line = stderr.split('\n').find((l) => l.startsWith(prefix) && !l.includes(': note: '));
  assert.ok(line, `the command line gave neither an output nor a message: ${stderr}`);
  const [, message, detail] = /^(.*?)(?: \((.*)\))?$/.exec(line.slice(prefix.length));
  return { message, detail };
}

// --- the server, the proxy, the browser --------------------------------------------------

let server;
let proxy;
let origin;
const requests = [];      // what reached the proxy
let offline = false;      // the proxy answers nothing, as a machine without a network
const pageRequests = [];  // what the page and its worker asked for, as the browser tells
let browser;
let page;


// Records every request the browser makes and forwards only those for the page's server;
// anything else (and every tunnel, such as an HTTPS connection) is refused. Requests of web
// content carry fetch metadata (Sec-Fetch-*); the browser's own services (its updater, its
// clock, its sign-in) send none and are no part of the page.
function startProxy(port) {
  const proxyServer = http.createServer((request, response) => {
    requests.push({ url: request.url, fromContent: 'sec-fetch-site' in request.headers });
    if (offline) {
      request.socket.destroy();
      return;
    }
    const target = new URL(request.url);
    if (target.host !== `127.0.0.1:${port}`) {
      response.writeHead(403).end();
      return;
    }
    const forward = http.request({ host: '127.0.0.1', port, path: target.pathname + target.search,
                                   method: request.method, headers: request.headers },
                                 (answer) => {
                                   response.writeHead(answer.statusCode, answer.headers);
                                   answer.pipe(response);
                                 });
    forward.on('error', () => response.writeHead(502).end());
    request.pipe(forward);
  });
  proxyServer.on('connect', (request, socket) => {
    requests.push({ url: `CONNECT ${request.url}`, fromContent: false });
    socket.end('HTTP/1.1 403 Forbidden\r\n\r\n');
  });
  return new Promise((resolve) => {
    proxyServer.listen(0, '127.0.0.1', () => resolve(proxyServer));
  });
}

const kBrowserArgs = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
                      '--no-first-run', '--disable-background-networking',
                      '--disable-component-update', '--disable-sync'];

before(async () => {
  server = await startSiteServer(site);
  origin = `http://127.0.0.1:${server.port}`;
  proxy = await startProxy(server.port);
  browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: path.join(work, 'profile'),
    args: [...kBrowserArgs,
           `--proxy-server=http://127.0.0.1:${proxy.address().port}`,
           // Loopback too goes through the proxy, so that it sees the page's own requests.
           '--proxy-bypass-list=<-loopback>'],
  });
  page = await browser.newPage();
  page.on('request', (request) => pageRequests.push(request.url()));
  await page.setViewport({ width: 900, height: 900 });
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior',
                     { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
  await page.goto(`${origin}/index.html`, { waitUntil: 'load' });
});

after(async () => {
  await browser?.close();
  proxy?.close();
  server?.child.kill();
  fs.rmSync(work, { recursive: true, force: true });
});

// --- the page ----------------------------------------------------------------------------

async function waitForDrop() {
  await page.waitForFunction(() => document.body.dataset.state === 'idle',
                             { timeout: kTimeoutMs });
}

// Hands the files to the page's file input, as a person picking them would.
async function pick(files) {
  for (const name of fs.readdirSync(inputs)) fs.rmSync(path.join(inputs, name));
  const paths = Object.entries(files).map(([name, bytes]) => {
    fs.writeFileSync(path.join(inputs, name), bytes);
    return path.join(inputs, name);
  });
  await page.evaluate(() => { document.body.dataset.state = 'picking'; });
  const input = await page.$('#files');
  await input.uploadFile(...paths);
  await waitForDrop();
}

async function resultLines() {
  return page.$$eval('#results li', (items) => items.map((item) => ({
    file: item.dataset.file,
    ok: item.classList.contains('ok'),
    failed: item.classList.contains('failed'),
    skipped: item.classList.contains('skipped'),
    hint: item.querySelector('.hint')?.textContent ?? null,
    link: item.querySelector('a.download')?.textContent ?? null,
    swatches: Array.from(item.querySelectorAll('a.swatch'), (a) => a.textContent),
    message: item.querySelector('.message')?.firstChild?.textContent ?? null,
    detail: item.querySelector('.detail')?.textContent ?? null,
    notice: item.querySelector('.notice')?.textContent ?? null,
    canvases: item.querySelectorAll('canvas').length,
  })));
}

// The pixels of the line's canvas: width, height and RGBA.
async function canvasPixels(index) {
  const shown = await page.$eval(`#results li:nth-child(${index + 1}) canvas`, (canvas) => {
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let text = '';
    for (let at = 0; at < data.length; at += 0x8000) {
      text += String.fromCharCode(...data.subarray(at, at + 0x8000));
    }
    return { width: canvas.width, height: canvas.height, rgba: btoa(text) };
  });
  return { ...shown, rgba: Buffer.from(shown.rgba, 'base64') };
}

// The merged image of a Photoshop file with raw channels: its last three planes.
function mergedImage(psd) {
  const height = psd.readUInt32BE(14);
  const width = psd.readUInt32BE(18);
  const plane = width * height;
  return { width, height, planes: psd.subarray(psd.length - 3 * plane) };
}

// Clicks a link and waits for the browser to save what it points to; returns the bytes.
async function download(selector, name) {
  const saved = path.join(downloads, name);
  fs.rmSync(saved, { force: true });
  await page.click(selector);
  const deadline = Date.now() + kTimeoutMs;
  while (!fs.existsSync(saved) || fs.existsSync(`${saved}.crdownload`)) {
    assert.ok(Date.now() < deadline, `no download of ${name}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  await new Promise((resolve) => setTimeout(resolve, 100));
  return fs.readFileSync(saved);
}

async function boxStates() {
  return page.$$eval('[data-option]', (boxes) =>
    Object.fromEntries(boxes.map((box) => [box.dataset.option, box.checked])));
}

// Sets the check boxes as a person would, by clicking them.
async function setOptions(options) {
  const states = await boxStates();
  assert.deepEqual(Object.keys(states).sort(), Object.keys(kOptionFlags).sort());
  for (const option of Object.keys(kOptionFlags)) {
    if (states[option] !== Boolean(options[option])) await page.click(`#${option}`);
  }
}

// The line's canvas must show the merged image the command line writes for the same file and
// options: the art, not a blank or black rectangle.
async function checkPreview(index, line, bytes, options) {
  const { psd } = cliResult(line.file, bytes, { ...options, rle: false });
  const merged = mergedImage(psd);
  const shown = await canvasPixels(index);
  assert.deepEqual([shown.width, shown.height], [merged.width, merged.height], line.file);
  const plane = merged.width * merged.height;
  const expected = Buffer.alloc(plane * 4, 255);
  const colours = new Set();
  for (let pixel = 0; pixel < plane; ++pixel) {
    for (let channel = 0; channel < 3; ++channel) {
      expected[pixel * 4 + channel] = merged.planes[channel * plane + pixel];
    }
    if (colours.size < 2) colours.add(expected.readUInt32BE(pixel * 4));
  }
  assert.ok(shown.rgba.equals(expected), `${line.file}: the canvas is not the merged image`);
  assert.ok(colours.size > 1, `${line.file}: the preview is one colour, no art`);
}

// Converts every input with the page and compares each line and download with the command
// line's result for the same file and options.
async function convertAndCompare(options, files = inputFiles()) {
  await setOptions(options);
  await pick({ ...files, 'notes.txt': Buffer.from('not converted') });
  const every = await resultLines();
  // Every file picked has its line; one that is not .mrv says it was passed over.
  assert.deepEqual(every.filter((l) => l.skipped).map((l) => [l.file, l.message]),
                   [['notes.txt', kNotMrv]]);
  const lines = every.filter((l) => !l.skipped);
  assert.deepEqual(lines.map((l) => l.file).sort(), Object.keys(files).sort(),
                   'one line per .mrv file');
  let converted = 0;
  for (const [index, line] of every.entries()) {
    if (line.skipped) continue;
    const expected = cliResult(line.file, files[line.file], options);
    assert.equal(line.canvases, expected.psd && options.preview ? 1 : 0,
                 `${line.file}: a preview exactly when converted with the preview choice`);
    if (expected.psd) {
      assert.ok(line.ok, `${line.file}: ${line.message}`);
      const name = line.file.replace(/\.mrv$/i, '.psd');
      assert.equal(line.link, name);
      const bytes = await download(`#results li:nth-child(${index + 1}) a.download`, name);
      assert.ok(bytes.equals(expected.psd),
                `${line.file}: the download differs from the command line's output`);
      // The swatch files, when asked for, are the command line's (whose source has the same
      // name, so the palette's name in the .gpl is the same too).
      const swatches = Object.entries(expected.swatches)
        .map(([extension, bytes]) => [name.replace(/\.psd$/, extension), bytes]);
      assert.deepEqual(line.swatches, swatches.map(([swatchName]) => swatchName), line.file);
      assert.equal(swatches.length, options.swatches ? kSwatchExtensions.length : 0);
      for (const [swatchName, cliBytes] of swatches) {
        const swatch = await download(
          `#results li:nth-child(${index + 1}) a.swatch[download="${swatchName}"]`, swatchName);
        assert.ok(swatch.equals(cliBytes),
                  `${swatchName}: the download differs from the command line's swatch file`);
      }
      if (options.preview) await checkPreview(index, line, files[line.file], options);
      ++converted;
    } else {
      assert.ok(line.failed, `${line.file} converted, the command line refused it`);
      assert.deepEqual(line.swatches, [], `${line.file}: swatch files of a failed file`);
      assert.equal(line.message, expected.message, line.file);
      // The reason too, in the page's Japanese.
      if (expected.detail) assert.equal(line.detail, `(${expected.detail})`, line.file);
    }
  }
  assert.equal(await page.$eval('#summary', (node) => node.textContent),
               `${converted}個のファイルを変換しました。`);
  // What did not convert is read out too, by name, in the order of the lines.
  const failedNames = every.filter((l) => l.failed).map((l) => l.file);
  assert.equal(await page.$eval('#failures', (node) => node.textContent),
               [...(failedNames.length > 0 ? [kFailedFormat(failedNames)] : []),
                kSkippedFormat(['notes.txt'])].join(' '));
  return { files, lines, converted };
}

const kEveryOption = { ...kFirstVisit, transparent: true, swatches: true };
const kDamaged = ['checksum.mrv', 'cut.mrv', 'huge.mrv', 'not-a-document.mrv',
                  'size-minus-one.mrv', 'size-plus-one.mrv', 'too-large.mrv'];

describe('the page', () => {
  test('ticks the choices for editors on a first visit', async () => {
    await page.evaluate(() => localStorage.clear());
    await page.reload({ waitUntil: 'load' });
    assert.deepEqual(await boxStates(), kFirstVisit);
  });

  // Each choice alone on the documents; with none, with transparency and with all of them on
  // every input, damaged and large ones too.
  const runs = [
    { options: kNoOptions, files: inputFiles },
    { options: { transparent: true }, files: inputFiles },
    { options: { unicodeNames: true }, files: documentFiles },
    { options: { preview: true }, files: documentFiles },
    { options: { rle: true }, files: documentFiles },
    { options: { pagePalettes: true }, files: documentFiles },
    { options: { swatches: true }, files: documentFiles },
    { options: kEveryOption, files: inputFiles },
  ];
  for (const { options, files } of runs) {
    test(`converts like the command line, choices: ${describeOptions(options)}`, async () => {
      const { lines } = await convertAndCompare({ ...kNoOptions, ...options }, files());
      const failed = lines.filter((line) => line.failed).map((line) => line.file).sort();
      assert.deepEqual(failed, files === inputFiles ? kDamaged : []);
      for (const line of lines.filter((l) => l.failed)) assert.equal(line.message, kLoadFailed);
      // Only the document that does not fit the tab's memory says what would help.
      for (const line of lines) {
        if (line.file === kTooLargeName) {
          assert.match(line.hint ?? '', new RegExp(`^${kTooLarge}.*デスクトップ版`));
        } else {
          assert.equal(line.hint, null, line.file);
        }
      }
    });
  }

  // Without swatches on every input; with them on the documents, whose swatch files go into
  // the archive beside their outputs.
  for (const { options, files: filesOf } of [
    { options: kNoOptions, files: inputFiles },
    { options: { ...kNoOptions, swatches: true }, files: documentFiles }]) {
    test(`offers every file in one .zip, the same bytes as each download, choices: ${
      describeOptions(options)}`, async () => {
      const { files } = await convertAndCompare(options, filesOf());
      const zip = await download('#zip', 'mrv2psd.zip');
      const entries = unzipSync(new Uint8Array(zip));
      const expected = {};
      for (const [name, bytes] of Object.entries(files)) {
        const result = cliResult(name, bytes, options);
        if (!result.psd) continue;
        const output = name.replace(/\.mrv$/i, '.psd');
        expected[output] = result.psd;
        for (const [extension, swatch] of Object.entries(result.swatches)) {
          expected[output.replace(/\.psd$/, extension)] = swatch;
        }
      }
      assert.deepEqual(Object.keys(entries).sort(), Object.keys(expected).sort());
      for (const [name, bytes] of Object.entries(expected)) {
        assert.ok(Buffer.from(entries[name]).equals(bytes), name);
      }
    });
  }

  test('names two outputs of the same name apart, as the desktop would beside each other',
       async () => {
    const sample = exampleBytes('sprites.mrv');
    for (const name of fs.readdirSync(inputs)) fs.rmSync(path.join(inputs, name));
    const first = path.join(inputs, 'sprites.mrv');
    const second = path.join(work, 'elsewhere', 'sprites.mrv');
    fs.mkdirSync(path.dirname(second), { recursive: true });
    fs.writeFileSync(first, sample);
    fs.writeFileSync(second, sample);
    await page.evaluate(() => { document.body.dataset.state = 'picking'; });
    await (await page.$('#files')).uploadFile(first, second);
    await waitForDrop();
    assert.deepEqual((await resultLines()).map((line) => line.link),
                     ['sprites.psd', 'sprites (0).psd']);
  });

  test('remembers its check boxes', async () => {
    // Each box on and off, whatever the others are.
    for (const options of [{ ...kNoOptions, transparent: true, preview: true, swatches: true },
                           { ...kNoOptions, unicodeNames: true, rle: true, pagePalettes: true },
                           kNoOptions]) {
      await setOptions(options);
      await page.reload({ waitUntil: 'load' });
      assert.deepEqual(await boxStates(), options);
    }
  });

  test('shows how far a large file has come', async () => {
    await setOptions(kNoOptions);
    // Every value the bar takes, as the page sets it.
    await page.evaluate(() => {
      window.progressSeen = [];
      new MutationObserver((records) => {
        for (const record of records) {
          if (record.target.localName === 'progress') window.progressSeen.push(record.target.value);
        }
      }).observe(document.getElementById('results'),
                 { subtree: true, attributes: true, attributeFilter: ['value'] });
    });
    await pick({ 'large.mrv': largeBytes() });
    const seen = await page.evaluate(() => window.progressSeen);
    const inflating = seen.filter((value) => value > 0 && value < 0.5);
    const writing = seen.filter((value) => value >= 0.5 && value < 1);
    assert.ok(inflating.length > 0 && writing.length > 0, `the bar took ${seen}`);
    assert.deepEqual(seen, [...seen].sort((a, b) => a - b), 'the bar never goes back');
    const lines = await resultLines();
    assert.ok(lines[0].ok);
    assert.equal(await page.$$eval('#results progress', (bars) => bars.length), 0,
                 'the bar goes once the file is converted');
  });

  test('takes files dropped on it', async () => {
    await setOptions({ ...kNoOptions, preview: true, swatches: true });
    const paths = ['landscape.mrv', 'sprites.mrv', 'fixed-palette.mrv']
      .map((name) => path.join(examples, name));
    const damaged = path.join(work, 'damaged.mrv');
    fs.writeFileSync(damaged, exampleBytes('sprites.mrv').subarray(0, 40));
    paths.push(damaged);
    await page.evaluate(() => { document.body.dataset.state = 'dropping'; });
    const area = await page.$('#drop');
    const box = await area.boundingBox();
    const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    const session = await page.createCDPSession();
    const data = { items: [], files: paths, dragOperationsMask: 1 };
    await session.send('Input.dispatchDragEvent', { type: 'dragEnter', ...at, data });
    await session.send('Input.dispatchDragEvent', { type: 'dragOver', ...at, data });
    await session.send('Input.dispatchDragEvent', { type: 'drop', ...at, data });
    await waitForDrop();
    const lines = await resultLines();
    assert.deepEqual(lines.map((line) => line.ok), [true, true, true, false]);
    assert.equal(lines[3].message, kLoadFailed);
    assert.match(lines[3].detail ?? '', /^\([^A-Za-z]+\)$/, 'the reason in the page\'s Japanese');
    assert.match(lines[2].notice ?? '', /^ページ固定パレット/);
    assert.deepEqual(lines.map((line) => line.swatches.length), [2, 2, 2, 0]);
    if (screenshot) await page.screenshot({ path: screenshot, fullPage: true });
  });

  // A person without a mouse: Tab to the chooser's button in the drop area (its ring showing),
  // Enter or Space opens the chooser, the files convert, and Tab reaches every box and then
  // every download, each with its ring. (With a mouse, anywhere in the area opens it.)
  test('works with the keyboard alone', async () => {
    await setOptions({ ...kNoOptions, swatches: true });
    await page.reload({ waitUntil: 'load' });
    const focused = () => page.evaluate(() => {
      const node = document.activeElement;
      const style = getComputedStyle(node);
      return { id: node.id, tag: node.localName, text: node.textContent.trim(),
               outline: style.outlineStyle, width: parseFloat(style.outlineWidth) };
    });
    const names = ['sprites.mrv', 'landscape.mrv'];
    for (const name of fs.readdirSync(inputs)) fs.rmSync(path.join(inputs, name));
    for (const name of names) fs.writeFileSync(path.join(inputs, name), exampleBytes(name));
    const paths = names.map((name) => path.join(inputs, name));
    for (const key of ['Enter', ' ']) {
      await page.reload({ waitUntil: 'load' });  // the Tab order from the page's start
      await page.keyboard.press('Tab');
      const first = await focused();
      assert.equal(first.id, 'choose', 'the chooser is the first Tab stop');
      assert.notEqual(first.outline, 'none', 'the chooser shows where the keyboard is');
      assert.ok(first.width >= 2, `a ring of ${first.width} px`);
      await page.evaluate(() => { document.body.dataset.state = 'picking'; });
      const opened = page.waitForFileChooser({ timeout: kTimeoutMs });
      // puppeteer turns on its catching of choosers without waiting for the browser to agree
      await new Promise((resolve) => setTimeout(resolve, 300));
      await page.keyboard.press(key);
      const chooser = await opened;
      assert.ok(chooser.isMultiple());
      await chooser.accept(paths);
      await waitForDrop();
      assert.deepEqual((await resultLines()).map((line) => line.ok), [true, true]);
    }
    const clicked = page.waitForFileChooser({ timeout: kTimeoutMs });
    await new Promise((resolve) => setTimeout(resolve, 300));
    await page.click('#dropText');
    await (await clicked).cancel();
    await page.focus('#choose');
    // Every control after the chooser, in the order of the page, each with its ring.
    const expected = [...Object.keys(kOptionFlags), 'zip', 'sprites.psd', 'sprites.aco',
                      'sprites.gpl', 'landscape.psd', 'landscape.aco', 'landscape.gpl'];
    const reached = [];
    for (let step = 0; step < expected.length; ++step) {
      await page.keyboard.press('Tab');
      const node = await focused();
      reached.push(node.tag === 'a' && node.id !== 'zip' ? node.text : node.id);
      assert.notEqual(node.outline, 'none', `${reached.at(-1)} shows no focus`);
    }
    assert.deepEqual(reached, expected);
    // A download taken with Enter is the command line's file.
    await page.evaluate(() => { document.activeElement.blur(); });
    const saved = path.join(downloads, 'sprites.psd');
    fs.rmSync(saved, { force: true });
    await page.focus('#results li:nth-child(1) a.download');
    await page.keyboard.press('Enter');
    const deadline = Date.now() + kTimeoutMs;
    while (!fs.existsSync(saved) || fs.existsSync(`${saved}.crdownload`)) {
      assert.ok(Date.now() < deadline, 'no download with Enter');
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
    const { psd } = cliResult('sprites.mrv', exampleBytes('sprites.mrv'),
                              { ...kNoOptions, swatches: true });
    assert.ok(fs.readFileSync(saved).equals(psd));
  });

  // A person who cannot see the page: every control has a name in the accessibility tree
  // (Chromium's, as screen readers get it), the previews are named pictures, and axe-core
  // finds nothing against WCAG 2.1 AA, on the page as it opens and after a drop with
  // previews, swatch files, a failure and a file passed over.
  test('names every control to screen readers and passes axe-core', async () => {
    await setOptions({ ...kNoOptions, preview: true, swatches: true });
    await page.reload({ waitUntil: 'load' });
    const axe = async (when) => {
      if (!(await page.evaluate(() => typeof window.axe === 'object'))) {
        await page.evaluate(axeSource);  // as the debugger runs it: the page's policy allows
      }                                  // no script of another's
      const found = await page.evaluate(async (tags) => {
        const outcome = await window.axe.run(document, { runOnly: { type: 'tag', values: tags },
                                                          resultTypes: ['violations'] });
        return outcome.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`);
      }, kAxeTags);
      assert.deepEqual(found, [], `axe-core, ${when}`);
    };
    await axe('on opening');
    const damaged = exampleBytes('sprites.mrv').subarray(0, 40);
    await pick({ 'sprites.mrv': exampleBytes('sprites.mrv'), 'damaged.mrv': damaged,
                 'notes.txt': Buffer.from('not converted') });
    assert.equal(await page.$eval('#failures', (node) => node.textContent),
                 `${kFailedFormat(['damaged.mrv'])} ${kSkippedFormat(['notes.txt'])}`);
    await axe('after a drop');

    const tree = await page.accessibility.snapshot({ interestingOnly: true });
    const nodes = [];
    const walk = (node) => { nodes.push(node); for (const child of node.children ?? []) walk(child); };
    walk(tree);
    const named = (role) => nodes.filter((node) => node.role === role).map((node) => node.name);
    for (const role of ['button', 'checkbox', 'link', 'image']) {
      for (const name of named(role)) assert.ok(name?.trim(), `a ${role} without a name`);
    }
    assert.deepEqual(named('button'), ['ファイルを選択…']);
    const labels = await page.$$eval('[data-option]', (boxes) =>
      boxes.map((box) => box.closest('label').textContent.replace(/\s+/g, ' ').trim()));
    assert.deepEqual(named('checkbox'), labels);
    // The boxes' group, which the tree of what a reader announces leaves out of its outline.
    const group = await page.accessibility.snapshot({ root: await page.$('#options'),
                                                      interestingOnly: false });
    assert.equal(group.role, 'group');
    assert.match(group.name ?? '', /^変換の設定/);
    assert.deepEqual(named('link'),
                     ['すべてダウンロード (.zip)', 'sprites.psd', 'sprites.aco', 'sprites.gpl']);
    assert.deepEqual(named('image'), [`sprites.psd のプレビュー (${
      (await canvasPixels(0)).width}×${(await canvasPixels(0)).height})`]);
  });

  test('installs as an app that opens .mrv files', async () => {
    const manifestUrl = `${origin}/manifest.webmanifest`;
    assert.equal(await page.$eval('link[rel="manifest"]', (link) => link.href), manifestUrl);
    const session = await page.createCDPSession();
    const { errors, data } = await session.send('Page.getAppManifest');
    assert.deepEqual(errors, [], 'chromium reads the manifest without an error');
    const manifest = JSON.parse(data);
    assert.equal(manifest.display, 'standalone');
    // Icons for install prompts and splash screens (192 and 512 pixels), and one for launchers
    // that cut their own shape out of it; each is served.
    const icons = manifest.icons.map((icon) => `${icon.sizes} ${icon.type} ${icon.purpose}`);
    for (const icon of ['192x192 image/png any', '512x512 image/png any',
                        '512x512 image/png maskable']) {
      assert.ok(icons.includes(icon), `no icon ${icon}`);
    }
    for (const icon of manifest.icons) {
      const answer = await page.evaluate(async (url) => {
        const response = await fetch(url);
        return { ok: response.ok, type: response.headers.get('content-type') };
      }, icon.src);
      assert.ok(answer.ok, icon.src);
      assert.equal(answer.type, icon.type, icon.src);
    }
    assert.deepEqual(manifest.file_handlers.map((handler) => handler.accept),
                     [{ 'application/x-mrv': ['.mrv'] }]);
    // The service worker runs on the page's server (http://127.0.0.1 is a secure context).
    const worker = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.ready;
      return registration.active.scriptURL;
    });
    assert.equal(worker, `${origin}/sw.js`);
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, [], 'chromium offers to install the page');
  });

  test('converts the files the app is opened with', async () => {
    // Chromium hands the files of "Open with" to the page's launch queue: stood in for here,
    // since only an installed app is opened that way.
    const injected = await page.evaluateOnNewDocument(() => {
      Object.defineProperty(window, 'launchQueue', {
        configurable: true,
        value: { setConsumer: (consumer) => { window.launchConsumer = consumer; } },
      });
    });
    try {
      await setOptions(kNoOptions);
      await page.reload({ waitUntil: 'load' });
      const sample = exampleBytes('sprites.mrv');
      await page.evaluate(async (base64) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const handles = [new File([bytes], 'sprites.mrv'), new File(['x'], 'readme.txt')]
          .map((file) => ({ kind: 'file', name: file.name, getFile: async () => file }));
        document.body.dataset.state = 'launching';
        await window.launchConsumer({ files: handles });
      }, sample.toString('base64'));
      await waitForDrop();
      const lines = await resultLines();
      assert.deepEqual(lines.map((l) => [l.file, l.ok, l.skipped]),
                       [['sprites.mrv', true, false], ['readme.txt', false, true]]);
      const bytes = await download('#results li:nth-child(1) a.download', 'sprites.psd');
      assert.ok(bytes.equals(cliResult('sprites.mrv', sample, kNoOptions).psd));
    } finally {
      await page.removeScriptToEvaluateOnNewDocument(injected.identifier);
    }
  });

  test('opens and converts without a network after one visit', async () => {
    await page.evaluate(() => navigator.serviceWorker.ready);
    const before = requests.length;
    offline = true;
    await page.setOfflineMode(true);
    try {
      await page.reload({ waitUntil: 'load' });
      assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null),
                'the service worker answers the page');
      const { converted } = await convertAndCompare(kFirstVisit, {
        'sprites.mrv': exampleBytes('sprites.mrv'),
        'landscape.mrv': exampleBytes('landscape.mrv'),
      });
      assert.equal(converted, 2);
    } finally {
      offline = false;
      await page.setOfflineMode(false);
    }
    // Whatever was asked of the network got no answer: the page came from what it kept.
    for (const { url } of requests.slice(before)) assert.ok(url.startsWith(origin), url);
  });

  // Chromium has no switch that takes WebAssembly's SIMD away: the worker is served with the
  // browser's answer to its probe made a refusal, in a context of its own.
  test('tells a browser without WebAssembly SIMD why it cannot convert', async () => {
    const context = await browser.createBrowserContext();
    try {
      const tab = await context.newPage();
      await tab.setRequestInterception(true);
      tab.on('request', (request) => {
        if (request.url() !== `${origin}/worker.js`) return request.continue();
        const body = `WebAssembly.validate = () => false;\n${
          fs.readFileSync(path.join(site, 'worker.js'), 'utf8')}`;
        return request.respond({ status: 200, contentType: 'text/javascript', body });
      });
      await tab.goto(`${origin}/index.html`, { waitUntil: 'load' });
      const input = await tab.$('#files');
      await input.uploadFile(path.join(examples, 'sprites.mrv'));
      await tab.waitForFunction(() => document.getElementById('summary').textContent !== '',
                                { timeout: kTimeoutMs });
      const summary = await tab.$eval('#summary', (node) => node.textContent);
      assert.match(summary,
                   /^変換プログラムを起動できませんでした。\(.*このブラウザはWebAssemblyのSIMD命令に対応していません。/);
    } finally {
      await context.close();
    }
  });

  test('sends nothing anywhere but asks its own server for its own files', async () => {
    const files = new Set(fs.readdirSync(site).map((name) => `${origin}/${name}`));
    // Downloads are blob: URLs of the page's own origin: memory, not network.
    const own = (url) => files.has(url) || url.startsWith(`blob:${origin}/`);
    for (const url of pageRequests) assert.ok(own(url), `the page asked for ${url}`);
    assert.ok(pageRequests.includes(`${origin}/mrv2psd-core.wasm`), 'the converter was loaded');
    const fromContent = requests.filter((request) => request.fromContent);
    for (const { url } of fromContent) assert.ok(files.has(url), `a request left the page: ${url}`);
    assert.ok(fromContent.some(({ url }) => url === `${origin}/mrv2psd-core.wasm`),
              'the page\'s requests went through the proxy');
  });
});

// The benchmark's large document (4 pages of 16 layers, 2048 pixels square) with every box
// clear: a 1.09 GB file, more than the page's memory budget. The page writes it to disk as it
// is made and offers it from there; the download must be the command line's file. A browser of
// its own, so that its tab's peak memory is this conversion's.
describe('an output larger than the tab\'s memory', () => {
  const kLargeTimeoutMs = 900000;
  const sha256 = (file) => new Promise((resolve, reject) => {
    const hash = crypto.createHash('sha256');
    fs.createReadStream(file).on('data', (data) => hash.update(data)).on('error', reject)
      .on('end', () => resolve(hash.digest('hex')));
  });
  // The peak resident memory of the browser's renderers (the tab with its worker), from /proc:
  // the largest among the processes under the browser's that run as renderers.
  const rendererPeakBytes = (browserPid) => {
    const processes = new Map();  // pid -> { parent, status, command }
    for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
      try {
        const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
        const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
        processes.set(Number(pid), { parent: Number(/^PPid:\s+(\d+)/m.exec(status)[1]), status,
                                     command });
      } catch {
        // a process that ended meanwhile
      }
    }
    const under = (pid) => {
      for (let at = processes.get(pid); at; at = processes.get(at.parent)) {
        if (at.parent === browserPid) return true;
      }
      return false;
    };
    let peak = 0;
    for (const [pid, { status, command }] of processes) {
      if (!command.includes('--type=renderer') || !under(pid)) continue;
      peak = Math.max(peak, Number(/^VmHWM:\s+(\d+) kB/m.exec(status)[1]) * 1024);
    }
    return peak;
  };

  test('converts it like the command line, to disk', { timeout: kLargeTimeoutMs }, async () => {
    const dir = fs.mkdtempSync(path.join(work, 'large-'));
    const source = path.join(dir, 'large.mrv');
    execFileSync(makeDoc, ['4', '16', '2048', source]);
    execFileSync(cli, ['--plain', source]);
    const cliOutput = path.join(dir, 'large.psd');
    const cliLength = fs.statSync(cliOutput).size;
    assert.ok(cliLength > 1024 * 1024 * 1024, `the output is ${cliLength} bytes`);
    const cliHash = await sha256(cliOutput);
    fs.rmSync(cliOutput);

    const saved = path.join(dir, 'downloads');
    fs.mkdirSync(saved);
    const large = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
                                           userDataDir: path.join(dir, 'profile'),
                                           args: kBrowserArgs });
    try {
      const tab = await large.newPage();
      const session = await tab.createCDPSession();
      await session.send('Browser.setDownloadBehavior',
                         { behavior: 'allow', downloadPath: saved, eventsEnabled: true });
      await tab.goto(`${origin}/index.html`, { waitUntil: 'load' });
      await tab.evaluate(() => {
        for (const box of document.querySelectorAll('[data-option]')) {
          if (box.checked) box.click();
        }
        document.body.dataset.state = 'picking';
      });
      await (await tab.$('#files')).uploadFile(source);
      await tab.waitForFunction(() => document.body.dataset.state === 'idle',
                                { timeout: kLargeTimeoutMs, polling: 500 });
      const line = await tab.$eval('#results li', (item) => ({
        ok: item.classList.contains('ok'), text: item.textContent }));
      assert.ok(line.ok, line.text);
      await tab.click('#results li a.download');
      const file = path.join(saved, 'large.psd');
      const deadline = Date.now() + kLargeTimeoutMs;
      while (!fs.existsSync(file) || fs.existsSync(`${file}.crdownload`) ||
             fs.statSync(file).size < cliLength) {
        assert.ok(Date.now() < deadline, 'no download of large.psd');
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
      const peak = rendererPeakBytes(large.process().pid);
      const mib = (bytes) => `${(bytes / 1048576).toFixed(0)} MiB`;
      console.log(`large output: ${cliLength} bytes, sha256 ${cliHash}; the tab's peak ` +
                  `resident memory ${peak} bytes (${mib(peak)})`);
      assert.equal(fs.statSync(file).size, cliLength);
      assert.equal(await sha256(file), cliHash, 'the download differs from the command line\'s');
      assert.ok(peak > 0 && peak < cliLength, `the tab held ${mib(peak)}`);
    } finally {
      await large.close();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});
