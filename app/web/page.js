'use strict';
// The page: takes dropped or picked files, hands each drop to the worker, shows one line per
// .mrv file with its result, and offers the outputs for download, alone or as one .zip.

// What one conversion may allocate. A tab gets far less memory than a desktop program; a
// document that asks for more is refused with the desktop's message, before anything is
// allocated for it.
const kMemoryBudgetBytes = 1024 * 1024 * 1024;
const kStoragePrefix = 'mrv2psd.';

const worker = new Worker('worker.js');
const results = document.getElementById('results');
const summary = document.getElementById('summary');
const failures = document.getElementById('failures');
const all = document.getElementById('all');
const zipLink = document.getElementById('zip');
const optionBoxes = Array.from(document.querySelectorAll('[data-option]'));

// One drop at a time, as in the desktop dialog; drops made meanwhile wait their turn.
const queue = [];
let busy = false;
let lines = new Map();      // file index of the running drop -> its line
let dropOptions = {};       // the options of the running drop
let urls = [];              // object URLs to revoke when their lines go
let failed = [];            // names of the running drop's files that did not convert
let skipped = [];           // and of those passed over, not being .mrv

// Check boxes keep their state between visits; on a first visit they are as the page ticks
// them (the file for editors).
for (const box of optionBoxes) {
  const key = kStoragePrefix + box.dataset.option;
  const stored = localStorage.getItem(key);
  if (stored !== null) box.checked = stored === '1';
  box.addEventListener('change', () => localStorage.setItem(key, box.checked ? '1' : '0'));
}

// Each box's value is its choice in the command line's words ("rle"), which the converter
// reads from its one table of the choices.
function readOptions() {
  const options = {};
  for (const box of optionBoxes) options[box.value] = box.checked;
  return options;
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function objectUrl(blob) {
  const url = URL.createObjectURL(blob);
  urls.push(url);
  return url;
}

function startDrop(files) {
  if (files.length === 0) return;
  queue.push(files);
  if (!busy) nextDrop();
}

function nextDrop() {
  const files = queue.shift();
  if (!files) return;
  busy = true;
  document.body.dataset.state = 'busy';
  for (const url of urls) URL.revokeObjectURL(url);
  urls = [];
  lines = new Map();
  results.replaceChildren();
  summary.textContent = '';
  failures.textContent = '';
  failed = [];
  skipped = [];
  all.hidden = true;
  // The options are read once per drop: every file of it gets the same ones.
  dropOptions = readOptions();
  worker.postMessage({ files, options: dropOptions, budget: kMemoryBudgetBytes });
}

function onStart(message) {
  const line = element('li', 'running');
  line.dataset.file = message.name;
  line.append(element('span', 'name', message.name));
  const bar = element('progress');
  bar.max = 1;
  bar.value = 0;
  line.append(bar);
  results.append(line);
  lines.set(message.index, line);
}

// A file that is not .mrv gets its line too, so that nothing picked goes without a word.
function onSkipped(message) {
  skipped.push(message.name);
  const line = element('li', 'skipped');
  line.dataset.file = message.name;
  line.append(element('span', 'name', message.name),
              element('span', 'message', '.mrvファイルではないため変換しませんでした。'));
  results.append(line);
}

// What would help a file that did not fit the tab's memory: the choices that make the output
// smaller while it is written, when the output was what did not fit, and the desktop programs,
// which have the machine's memory.
const kDesktop = 'デスクトップ版 (mrv2psd、mrv2psd-gui、MRV2PSD.exe) ならパソコンのメモリの許す限り変換できます。';
// (The output's own message already says that it did not fit.)
function shortageHint(shortage, options) {
  if (shortage === 1) return `この文書はブラウザのタブのメモリに収まりません。${kDesktop}`;
  const choices = [];
  if (!options.rle) choices.push('「RLE圧縮する」をオンにする');
  if (options.preview) choices.push('「プレビュー画像を書き込む」をオフにする');
  const help = choices.length > 0 ? `${choices.join('か、')}と収まることがあります。` : '';
  return `${help}${kDesktop}`;
}

function onProgress(message) {
  const bar = lines.get(message.index)?.querySelector('progress');
  if (!bar) return;
  // Reading and inflating is the first half, writing the output the second.
  bar.value = message.phase === 'inflate' ? message.fraction / 2 : 0.5 + message.fraction / 2;
}

function onResult(message) {
  const line = lines.get(message.index);
  if (!line) return;
  line.querySelector('progress')?.remove();
  line.classList.remove('running');
  if (message.notice) line.append(element('span', 'notice', message.notice));
  if (message.ok) {
    line.classList.add('ok');
    const link = element('a', 'download', message.outputName);
    link.href = objectUrl(message.psd);
    link.download = message.outputName;
    line.append(link);
    // The palettes as swatches, beside the file they belong to.
    for (const companion of message.companions) {
      const swatches = element('a', 'swatch', companion.name);
      swatches.href = objectUrl(companion.blob);
      swatches.download = companion.name;
      line.append(swatches);
    }
    if (message.preview) line.append(previewCanvas(message.preview, message.outputName));
  } else {
    failed.push(line.dataset.file);
    line.classList.add('failed');
    const text = element('span', 'message', message.message);
    if (message.detail) text.append(' ', element('span', 'detail', `(${message.detail})`));
    line.append(text);
    if (message.shortage) line.append(element('span', 'hint', shortageHint(message.shortage,
                                                                            dropOptions)));
  }
}

// The converted document as the file's merged image shows it. Pixel art is small: it is drawn
// enlarged by a whole factor, with square pixels, up to about kPreviewSide pixels.
const kPreviewSide = 256;
function previewCanvas(preview, outputName) {
  const canvas = element('canvas', 'preview');
  // A picture to a screen reader too, named after the file it shows.
  canvas.setAttribute('role', 'img');
  canvas.setAttribute('aria-label', `${outputName} のプレビュー (${preview.width}×${preview.height})`);
  canvas.width = preview.width;
  canvas.height = preview.height;
  canvas.getContext('2d').putImageData(
    new ImageData(preview.rgba, preview.width, preview.height), 0, 0);
  const scale = Math.max(1, Math.floor(kPreviewSide / Math.max(preview.width, preview.height)));
  canvas.style.width = `${preview.width * scale}px`;
  return canvas;
}

// The files of a drop that came to nothing, by name, for the status that is read out: a line
// with a red edge is no news to someone who cannot see it.
function failureText() {
  const parts = [];
  if (failed.length > 0) {
    parts.push(`${failed.length}個のファイルは変換できませんでした: ${failed.join('、')}。`);
  }
  if (skipped.length > 0) {
    parts.push(`${skipped.length}個のファイルは.mrvファイルではないため変換しませんでした: ${
      skipped.join('、')}。`);
  }
  return parts.join(' ');
}

function onDone(message) {
  summary.textContent = message.text;
  failures.textContent = failureText();
  if (message.zip) {
    zipLink.href = objectUrl(message.zip);
    all.hidden = false;
  }
  busy = false;
  document.body.dataset.state = 'idle';
  nextDrop();
}

worker.onmessage = (event) => {
  const message = event.data;
  switch (message.type) {
    case 'skipped': return onSkipped(message);
    case 'start': return onStart(message);
    case 'progress': return onProgress(message);
    case 'result': return onResult(message);
    case 'done': return onDone(message);
    case 'fatal':
      summary.textContent = `変換プログラムを起動できませんでした。(${message.detail})`;
      return undefined;
    default: return undefined;
  }
};

const drop = document.getElementById('drop');
const picker = document.getElementById('files');
// Files dropped anywhere on the page count, as anywhere on the desktop dialog's window.
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
  drop.classList.add('over');
});
document.addEventListener('dragleave', () => drop.classList.remove('over'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  startDrop(Array.from(event.dataTransfer.files));
});
// A click anywhere in the drop area opens the chooser, as does its button (whose Enter and
// Space are clicks).
drop.addEventListener('click', () => picker.click());
picker.addEventListener('change', () => {
  startDrop(Array.from(picker.files));
  picker.value = '';
});

// Files the installed page is opened with (the system's "Open with" on .mrv files): one drop,
// as if picked.
if ('launchQueue' in window) {
  window.launchQueue.setConsumer(async (launch) => {
    const files = await Promise.all((launch.files ?? []).map((handle) => handle.getFile()));
    startDrop(files);
  });
}

// Keeps the page's files, so that it installs as an app and opens without a network once it
// has been visited (browsers allow this on https and on http://127.0.0.1 or localhost).
if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}
