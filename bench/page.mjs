// The page's speed against the command line's: each document converted by the page in headless
// chromium (the built site served by python3's http.server, driven by puppeteer-core as the
// page's tests drive it) and by the command line with the same choices, runs interleaved, and
// the ratio of the medians printed. The page's own phases are timed from its worker's messages:
// reading and inflating (up to the first word of writing), writing, and what follows (the
// preview's copy, the download's blob).
//
// Usage: node bench/page.mjs [--runs N] [--plain] DOCUMENT.mrv...
//   --plain       every box clear (the command line's --plain) rather than a first visit's
//   MRV2PSD_SITE  the built page (default build-web/site: scripts/build-web.sh)
//   MRV2PSD_CLI   the command line (default build/app/cli/mrv2psd)

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startSiteServer } from '../app/web/tests/site-server.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
// puppeteer-core is the page's test driver, in app/web/node_modules.
const puppeteer = createRequire(path.join(root, 'app/web/package.json'))('puppeteer-core');

const site = path.resolve(process.env.MRV2PSD_SITE ?? path.join(root, 'build-web/site'));
const cli = path.resolve(process.env.MRV2PSD_CLI ?? path.join(root, 'build/app/cli/mrv2psd'));

const args = process.argv.slice(2);
let runs = 3;
let plain = false;
for (;;) {
  if (args[0] === '--runs') {
    runs = Number(args[1]);
    args.splice(0, 2);
  } else if (args[0] === '--plain') {
    plain = true;
    args.shift();
  } else {
    break;
  }
}
if (args.length === 0 || !(runs > 0)) {
  console.error('usage: node bench/page.mjs [--runs N] [--plain] DOCUMENT.mrv...');
  process.exit(2);
}

// The command line's flags for the page's choices: a first visit's, or every box clear.
const kCliFlags = plain ? ['--plain']
  : ['--plain', '--unicode-names', '--preview', '--rle', '--page-palettes'];

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}


function cliSeconds(document, work) {
  const copy = path.join(work, path.basename(document));
  fs.copyFileSync(document, copy);
  const start = process.hrtime.bigint();
  execFileSync(cli, [...kCliFlags, copy], { stdio: 'ignore' });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  fs.rmSync(copy.replace(/\.mrv$/i, '.psd'), { force: true });
  fs.rmSync(copy);
  return seconds;
}

// One drop of `document` on the page: the wall seconds from the pick to the page's idle, and
// the phases seen from the worker's messages.
async function pageSeconds(page, document) {
  await page.evaluate(() => {
    window.benchEvents = [];
    document.body.dataset.state = 'picking';
  });
  const input = await page.$('#files');
  const start = Date.now();
  await input.uploadFile(document);
  await page.waitForFunction(() => document.body.dataset.state === 'idle',
                             { timeout: 600000, polling: 10 });
  const seconds = (Date.now() - start) / 1000;
  const { events, ok } = await page.evaluate(() => ({
    events: window.benchEvents,
    ok: document.querySelector('#results li.ok') !== null,
  }));
  if (!ok) throw new Error(`${document}: the page did not convert it`);
  const at = (type, phase) => events.find((e) => e.type === type && (!phase || e.phase === phase));
  const first = at('start');
  const write = at('progress', 'write') ?? at('result');
  const result = at('result');
  const done = at('done');
  return {
    seconds,
    inflate: (write.time - first.time) / 1000,
    write: (result.time - write.time) / 1000,
    after: (done.time - result.time) / 1000,
  };
}

const server = await startSiteServer(site);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'mrv2psd-page-bench-'));
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  userDataDir: path.join(work, 'profile'),
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
  const page = await browser.newPage();
  // Every message of the page's worker, timed where the page receives it.
  await page.evaluateOnNewDocument(() => {
    const PageWorker = window.Worker;
    window.Worker = class extends PageWorker {
      constructor(...workerArgs) {
        super(...workerArgs);
        this.addEventListener('message', (event) => {
          const { type, phase } = event.data;
          window.benchEvents?.push({ type, phase, time: performance.now() });
        });
      }
    };
  });
  await page.goto(`http://127.0.0.1:${server.port}/index.html`, { waitUntil: 'load' });
  if (plain) {
    // Cleared as a person would, by clicking; the page remembers them for the drops to come.
    await page.$$eval('[data-option]', (boxes) => boxes.forEach((box) => box.checked && box.click()));
  }
  console.log(`load average ${fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}; ` +
              `${runs} runs each, interleaved; ` +
              `${plain ? 'every box clear (--plain)' : "the page's choices on a first visit"}`);
  for (const document of args) {
    const megabytes = fs.statSync(document).size / 1e6;
    await pageSeconds(page, document);  // the first drop compiles and warms the core
    const pageRuns = [];
    const cliRuns = [];
    for (let run = 0; run < runs; ++run) {
      cliRuns.push(cliSeconds(document, work));
      pageRuns.push(await pageSeconds(page, document));
    }
    const pageMedian = median(pageRuns.map((r) => r.seconds));
    const cliMedian = median(cliRuns);
    const phase = (name) => median(pageRuns.map((r) => r[name])).toFixed(2);
    console.log(`${path.basename(document)} (${megabytes.toFixed(1)} MB): page ${pageMedian.toFixed(2)} s ` +
                `(read and inflate ${phase('inflate')}, write ${phase('write')}, after ${phase('after')}), ` +
                `command line ${cliMedian.toFixed(2)} s, ratio ${(pageMedian / cliMedian).toFixed(2)}x`);
  }
} finally {
  await browser.close();
  server.child.kill();
  fs.rmSync(work, { recursive: true, force: true });
}
