// The web page against its targets, in the system Chromium (headless) with
// the page served from localhost, over whole runs of the intro:
//   - the page's files together at most 1 MB, without those of "Make your
//     own" (loaded only when it is opened);
//   - the first frame on the canvas within 200 ms of pressing Start;
//   - the browser's CPU use while the intro plays at most 25 % of one core
//     (all of Chromium's processes: page, compositing, sound);
//   - no underrun of the sound output over the whole run;
//   - a song given to the page converted within 1 s for 300 KB: the S3M
//     files of 250 KB and more from the Debian packages bb and pachi-data
//     (fetched into /tmp by bench/real_s3m/run.py's fetch; not ours, never
//     in the tree), each within 1 s whatever its size, and our own song.
// And, without targets: the kit's files, the time from opening "Make your
// own" until it is ready, and the time a release takes from "Download
// release" to its ZIP: of our content, and of our content with a caption in
// a font of its own (Debian's DejaVu Sans, rendered by the kit).
//   node page_bench.mjs PAGE_DIR [RUNS]
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser, openPage, servePage } from '../../native/web/tests/page_harness.mjs';

const [pageDir, runsText] = process.argv.slice(2);
const RUNS = Number(runsText || 3);
const TARGET_BYTES = 1 << 20, TARGET_FIRST_MS = 200, TARGET_CPU = 0.25, TARGET_CONVERSION_MS = 1000;
const MIN_SONG_BYTES = 250e3;
const ROOT = join(dirname(fileURLToPath(import.meta.url)), '../..');
const CLOCK_TICKS = 100;  // USER_HZ of /proc/<pid>/stat

// CPU seconds of every process under ours (the browser and its helpers).
function treeCpuSeconds() {
  const parents = new Map(), cpu = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
      cpu.set(Number(name), (Number(fields[11]) + Number(fields[12])) / CLOCK_TICKS);
    } catch { /* gone meanwhile */ }
  }
  let total = 0;
  for (const [pid, seconds] of cpu) {
    for (let p = pid; p > 1; p = parents.get(p) ?? 0) {
      if (p === process.pid) { if (pid !== process.pid) total += seconds; break; }
    }
  }
  return total;
}

// The kit and what it makes releases of (native/web/page/make-own.js).
const KIT_FILES = ['kit.js', 'kit.wasm', 'fflate.js', 'intro-program.exe', 'our-intro.exe', 'our-song.s3m',
                   'our-glyph-settings.txt', 'our-caption-glyphs.hsi'];
const sized = (names) => names.map((f) => [f, statSync(join(pageDir, f)).size]);
const files = sized(readdirSync(pageDir).filter((f) => !KIT_FILES.includes(f)));
const kitFiles = sized(KIT_FILES);
const bytes = files.reduce((n, [, size]) => n + size, 0);
const kitBytes = kitFiles.reduce((n, [, size]) => n + size, 0);
console.log(`page files: ${files.map(([f, s]) => `${f} ${s}`).join(', ')}`);
console.log(`kit files: ${kitFiles.map(([f, s]) => `${f} ${s}`).join(', ')}; ${kitBytes} bytes`);

const { browser, reason } = await launchBrowser();
if (!browser) {
  console.log(`SKIP: the benchmark needs Chromium: ${reason}`);
  process.exit(77);
}
// The real-world songs of 250 KB and more, and ours.
function songs() {
  const fetched = execFileSync('python3', ['-c',
    'import sys; sys.path.insert(0, sys.argv[1]); import run; print("\\n".join(run.fetch(\"s3m\")))', join(ROOT, 'bench/real_s3m')],
    { encoding: 'utf8' }).split('\n').filter((f) => f && statSync(f).size >= MIN_SONG_BYTES);
  return [...fetched, join(ROOT, 'assets/src/song.s3m')];
}

const server = await servePage(pageDir);
const results = [], conversions = [], kits = [];
try {
  for (let run = 0; run < RUNS; ++run) {
    const problems = [];
    const page = await openPage(browser, server.origin, '/', problems);
    await page.waitForTimeout(500);  // the page at rest before the gesture
    const cpuBefore = treeCpuSeconds();
    const wallBefore = performance.now();
    await page.click('#start');
    await page.waitForFunction(() => window.introStats.state === 'ended', null, { timeout: 90000, polling: 1000 });
    const wall = (performance.now() - wallBefore) / 1000;
    const cpu = treeCpuSeconds() - cpuBefore;
    await page.waitForTimeout(300);  // the output's last report
    const stats = await page.evaluate(() => ({ ...window.introStats }));
    results.push({ first: stats.firstPictureMs, cpu: cpu / wall, wall, underruns: stats.underruns,
                   pictures: stats.picturesDrawn, problems });
    console.log(`run ${run + 1}: first frame ${stats.firstPictureMs.toFixed(0)} ms, ${wall.toFixed(1)} s played, ` +
                `CPU ${(100 * cpu / wall).toFixed(1)} % of one core, ${stats.picturesDrawn} pictures drawn, ` +
                `${stats.underruns} underruns${problems.length ? `, problems: ${problems.join('; ')}` : ''}`);
    await page.context().close();
  }

  // The kit: opened on a fresh page, then a release of our content.
  for (let run = 0; run < RUNS; ++run) {
    const problems = [];
    const page = await openPage(browser, server.origin, '/', problems);
    const opened = performance.now();
    await page.click('#make-own');
    await page.waitForFunction(() => !document.getElementById('kit-download').disabled, null, { timeout: 60000 });
    const ready = performance.now() - opened;
    const releaseMs = async () => {
      await page.waitForFunction(() => !document.getElementById('kit-download').disabled, null, { timeout: 60000 });
      const download = page.waitForEvent('download', { timeout: 60000 });
      const pressed = performance.now();
      await page.click('#kit-download');
      await download;
      return performance.now() - pressed;
    };
    const release = await releaseMs();
    await page.setInputFiles('#kit-font', '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf');
    await page.fill('#kit-captions', 'its own font');
    const fontRelease = await releaseMs();
    kits.push({ ready, release, fontRelease, problems });
    console.log(`kit ${run + 1}: ready ${ready.toFixed(0)} ms after opening, a release of our content in ` +
                `${release.toFixed(0)} ms, with a font of its own ${fontRelease.toFixed(0)} ms` +
                `${problems.length ? `, problems: ${problems.join('; ')}` : ''}`);
    await page.context().close();
  }

  // Conversions: each song through the file control of a fresh page, timed
  // by the page around the converter's call.
  for (const file of songs()) {
    const problems = [];
    const page = await openPage(browser, server.origin, '/', problems);
    await page.setInputFiles('#song-file', file);
    await page.waitForFunction(() => window.introStats.conversionMs !== null, null, { timeout: 30000 });
    const ms = await page.evaluate(() => window.introStats.conversionMs);
    const refused = (await page.$$eval('#messages li', (l) => l.map((i) => i.textContent))).some((t) => /cannot be played/.test(t));
    const bytes = statSync(file).size;
    conversions.push({ file, bytes, ms, problems });
    console.log(`conversion: ${file.split('/').pop()} ${bytes} bytes, ${ms.toFixed(0)} ms${refused ? ' (refused)' : ''}` +
                `${problems.length ? `, problems: ${problems.join('; ')}` : ''}`);
    await page.context().close();
  }
} finally {
  await browser.close();
  server.stop();
}

const worst = (key) => Math.max(...results.map((r) => r[key]));
const verdicts = [
  ['page files', `${bytes} bytes`, bytes <= TARGET_BYTES],
  ['first frame (worst run)', `${worst('first').toFixed(0)} ms`, worst('first') <= TARGET_FIRST_MS],
  ['CPU while playing (worst run)', `${(100 * worst('cpu')).toFixed(1)} % of one core`, worst('cpu') <= TARGET_CPU],
  ['underruns (all runs)', `${results.reduce((n, r) => n + r.underruns, 0)}`, results.every((r) => r.underruns === 0)],
  ['conversion (slowest song)', `${Math.max(...conversions.map((c) => c.ms)).toFixed(0)} ms`,
   conversions.length > 0 && conversions.every((c) => c.ms <= TARGET_CONVERSION_MS)],
];
for (const [what, value, ok] of verdicts) console.log(`${ok ? 'met   ' : 'MISSED'} ${what}: ${value}`);
console.log(`kit: ${kitBytes} bytes; ready after opening at worst ${Math.max(...kits.map((k) => k.ready)).toFixed(0)} ms, ` +
            `a release at worst ${Math.max(...kits.map((k) => k.release)).toFixed(0)} ms, with a font of its own ` +
            `${Math.max(...kits.map((k) => k.fontRelease)).toFixed(0)} ms`);
process.exit(verdicts.every(([, , ok]) => ok) && [...results, ...conversions, ...kits].every((r) => !r.problems.length)
  ? 0 : 1);
