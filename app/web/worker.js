'use strict';
// Converts the files of one drop, one after the other, away from the page's thread, with the
// converter compiled to WebAssembly. Messages to the page:
//   {type: 'skipped', index, name}                    a file that is not .mrv, passed over
//   {type: 'start', index, name}                      a .mrv file's conversion begins
//   {type: 'progress', index, phase, fraction}        phase 'inflate' or 'write', 0 to 1
//   {type: 'result', index, ok, outputName, psd, companions, message, detail, notice, preview,
//    shortage}                                        companions: [{name, blob}], the swatch
//                                                     files beside the output when asked for;
//                                                     psd: a Blob, or a File of the
//                                                     origin-private file system;
//                                                     preview: {width, height, rgba} when the
//                                                     file carries the composite, else null;
//                                                     shortage: 0, or a failure for want of
//                                                     memory: 1 the document's, 2 its output's
//   {type: 'done', converted, text, zip}              the drop is over; text: the count,
//                                                     zip: every file offered in one .zip when
//                                                     there are several
//   {type: 'fatal', detail}                           the converter could not be started

importScripts('mrv2psd-core.js', 'inflate.js', 'fflate.js');

// The converter is built with WebAssembly's 128-bit vectors, which every current browser runs;
// a browser without them gets this reason rather than a failure to compile. The probe is one
// function that splats and counts bits in a vector.
const kSimdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
                                   10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);
const kNoSimd = 'このブラウザはWebAssemblyのSIMD命令に対応していません。' +
                '最新のChrome、Edge、Firefox、Safariでお試しください';

const corePromise = WebAssembly.validate(kSimdProbe)
  ? createMrv2psdCore({
    // Every file the worker loads comes from the page's own folder.
    locateFile: (file) => new URL(file, self.location.href).href,
  })
  : Promise.reject(new Error(kNoSimd));
// Told when a drop comes, not before.
corePromise.catch(() => {});

// The converter reads the file's header itself and measures the stream after it; the stream
// it gets inflated, from the browser.
const kHeaderBytes = 12;

let reportProgress = null;
// Called by the converter while it writes the output: the layer pixels written and in all.
self.mrv2psdWriteProgress = (done, total) => {
  if (reportProgress) reportProgress('write', total > 0 ? done / total : 1);
};

// Runs `use` (async) with a copy of `bytes` in the converter's memory, freed afterwards.
async function withBytes(core, bytes, use) {
  const pointer = core._malloc(Math.max(1, bytes.length));
  if (pointer === 0) throw new Error('out of memory');
  try {
    core.HEAPU8.set(bytes, pointer);
    return await use(pointer);
  } finally {
    core._free(pointer);
  }
}

// Outputs are written to disk as they are made where the browser lets a worker write a file
// without waiting (the origin-private file system's synchronous access handle, in Chromium and
// Firefox and Safari of 2023 on), so that an output larger than the tab's memory converts;
// elsewhere they are made in memory, within the budget. Each drop's files replace the last's.
const kOutputFolder = 'outputs';
let outputFolder = null;

async function openOutputFolder() {
  if (!self.FileSystemFileHandle?.prototype.createSyncAccessHandle) return null;
  try {
    const root = await navigator.storage.getDirectory();
    await root.removeEntry(kOutputFolder, { recursive: true }).catch(() => {});
    return await root.getDirectoryHandle(kOutputFolder, { create: true });
  } catch {
    return null;  // no storage for this page (a private window, a policy): memory it is
  }
}

// Runs `convert` with the file the converter writes the output into open, when there is a
// folder for it; the output is then that file, closed, for the page to offer.
async function withOutputFile(index, convert) {
  if (!outputFolder) return convert();
  const name = `${index}.psd`;
  let handle;
  let access;
  try {
    handle = await outputFolder.getFileHandle(name, { create: true });
    access = await handle.createSyncAccessHandle();
  } catch {
    return convert();
  }
  let result;
  try {
    self.mrv2psdOutputFile = access;
    result = await convert();
    access.flush();
  } finally {
    self.mrv2psdOutputFile = null;
    access.close();
  }
  if (result.ok && result.psd === null) {
    result.psd = await handle.getFile();
  } else {
    await outputFolder.removeEntry(name).catch(() => {});
  }
  return result;
}

async function convertFile(core, file, index, options, progress) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  return withBytes(core, bytes, (pointer) => withOutputFile(index, () =>
    convertBytes(core, file.name, bytes, pointer, options, progress)));
}

// `pointer`: where a copy of `bytes` stands in the converter's memory.
async function convertBytes(core, name, bytes, pointer, options, progress) {
  const room = core._mrv2psd_payload_room(pointer, bytes.length);
  // -1: no payload was inflated; the converter then refuses the file as the desktop would.
  let inflated = -1;
  if (room > 0) {
    const buffer = core._mrv2psd_payload_buffer(room);
    if (buffer !== 0) {
      const compressed = bytes.subarray(kHeaderBytes);
      const out = core.HEAPU8.subarray(buffer, buffer + room);
      inflated = await inflatePayload(compressed, out, (fed) =>
        progress('inflate', compressed.length > 0 ? fed / compressed.length : 1));
    }
  }
  reportProgress = progress;
  // The boxes as the command line's words: "rle" when ticked, "no-rle" when not.
  const words = Object.entries(options).map(([word, on]) => (on ? word : `no-${word}`));
  const converted = core.ccall('mrv2psd_convert', 'number',
                               ['string', 'number', 'number', 'number', 'string'],
                               [name, pointer, bytes.length, inflated, words.join(' ')]);
  reportProgress = null;
  if (converted < 0) throw new Error(`unknown option among: ${words.join(' ')}`);
  const result = {
    ok: converted === 1,
    outputName: core.UTF8ToString(core._mrv2psd_output_name()),
    message: core.UTF8ToString(core._mrv2psd_message()),
    detail: core.UTF8ToString(core._mrv2psd_detail()),
    notice: core.UTF8ToString(core._mrv2psd_notice()),
    shortage: core._mrv2psd_memory_shortage(),
    psd: null,
    companions: [],
    preview: null,
  };
  // Written into the output file, the output is picked up there once the file is closed.
  if (result.ok && core._mrv2psd_file_length() === 0) {
    const data = core._mrv2psd_output_data();
    const size = core._mrv2psd_output_size();
    result.psd = new Blob([core.HEAPU8.subarray(data, data + size)],
                          { type: 'image/vnd.adobe.photoshop' });
  }
  if (result.ok) {
    const count = core._mrv2psd_companion_count();
    for (let companion = 0; companion < count; ++companion) {
      const at = core._mrv2psd_companion_data(companion);
      const size = core._mrv2psd_companion_size(companion);
      result.companions.push({
        name: core.UTF8ToString(core._mrv2psd_companion_name(companion)),
        blob: new Blob([core.HEAPU8.subarray(at, at + size)],
                       { type: 'application/octet-stream' }),
      });
    }
    const width = core._mrv2psd_preview_width();
    const height = core._mrv2psd_preview_height();
    if (width > 0 && height > 0) {
      // A copy: the converter's memory is reused by the next file.
      const at = core._mrv2psd_preview_data();
      const rgba = new Uint8ClampedArray(core.HEAPU8.subarray(at, at + width * height * 4));
      result.preview = { width, height, rgba };
    }
  }
  core._mrv2psd_release();
  return result;
}

// The files of a drop (the outputs and their swatch files) in one archive, under the names
// of their own download links (which the converter keeps apart within a drop). Photoshop files
// of pixel art shrink well. The archive is made in memory: outputs larger together than a tab
// can hold twice get none (each keeps its own link).
const kZipLimitBytes = 256 * 1024 * 1024;
async function zipOutputs(outputs) {
  const names = Object.keys(outputs);
  if (names.length < 2) return null;
  const total = names.reduce((sum, name) => sum + outputs[name].size, 0);
  if (total > kZipLimitBytes) return null;
  try {
    const entries = {};
    for (const name of names) entries[name] = new Uint8Array(await outputs[name].arrayBuffer());
    return new Blob([fflate.zipSync(entries, { level: 6 })], { type: 'application/zip' });
  } catch {
    return null;
  }
}

// The converter tells of every piece it writes: the page hears of a step of the bar at the
// least, which spares it thousands of messages a file.
const kProgressStep = 1 / 200;
function progressOf(index) {
  let shown = { phase: null, fraction: 0 };
  return (phase, fraction) => {
    if (phase === shown.phase && fraction < 1 && fraction - shown.fraction < kProgressStep) return;
    shown = { phase, fraction };
    self.postMessage({ type: 'progress', index, phase, fraction });
  };
}

self.onmessage = async (event) => {
  let core;
  try {
    core = await corePromise;
  } catch (error) {
    self.postMessage({ type: 'fatal', detail: String(error) });
    return;
  }
  const { files, options, budget } = event.data;
  core._mrv2psd_begin_drop(budget);
  outputFolder = await openOutputFolder();
  let converted = 0;
  const outputs = {};
  for (let index = 0; index < files.length; ++index) {
    const file = files[index];
    const isMrv = core.ccall('mrv2psd_is_mrv', 'number', ['string'], [file.name]);
    if (!isMrv) {
      self.postMessage({ type: 'skipped', index, name: file.name });
      continue;
    }
    self.postMessage({ type: 'start', index, name: file.name });
    let result;
    try {
      result = await convertFile(core, file, index, options, progressOf(index));
    } catch (error) {
      // The file could not be read (removed after the drop, or a permission refused), or the
      // tab could not hold its bytes.
      const detail = String(error && error.message ? error.message : error);
      result = {
        ok: false,
        message: core.UTF8ToString(core._mrv2psd_load_failed_text()),
        detail,
        shortage: error instanceof RangeError || detail === 'out of memory' ? 1 : 0,
      };
    }
    if (result.ok) {
      ++converted;
      outputs[result.outputName] = result.psd;
      for (const companion of result.companions) outputs[companion.name] = companion.blob;
    }
    // The picture's pixels move to the page rather than being copied again.
    self.postMessage({ type: 'result', index, ...result },
                     result.preview ? [result.preview.rgba.buffer] : []);
  }
  const text = converted > 0 ? core.UTF8ToString(core._mrv2psd_converted_text(converted)) : '';
  self.postMessage({ type: 'done', converted, text, zip: await zipOutputs(outputs) });
};
