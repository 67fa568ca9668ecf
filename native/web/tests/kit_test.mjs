// The page's "Make your own" in Chromium against make-intro: for the same
// picture (PNG and JPEG), caption, title and song (made by our tools) the ZIP the page makes
// holds make-intro's INTRO.EXE, FILE_ID.DIZ and README.TXT byte for byte; a
// bad picture and a bad song are refused with make-intro's words; the preview
// plays the release in the page's player as intro-render shows it.
//
//   node kit_test.mjs PAGE_DIR MAKE_INTRO INTRO_RENDER PICDRAW SONGBUILD SOURCE_DIR
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { canvasNow, launchBrowser, openPage, servePage } from './page_harness.mjs';
import { readRgbPng } from './reference.mjs';

const [pageDir, makeIntro, introRender, picdraw, songbuild, sourceDir] = process.argv.slice(2).map((a) => resolve(a));
const SKIPPED = 77;
const work = mkdtempSync(join(tmpdir(), 'kit-test-'));
const hex = (n) => n.toString(16).toUpperCase().padStart(5, '0');

// The inputs, made by our tools, and the bad ones.
execFileSync(picdraw, [join(work, 'picture.png')], { stdio: 'ignore' });
execFileSync(songbuild, [join(sourceDir, 'tests/effects/effects.song'), join(work, 'song.s3m')], { stdio: 'ignore' });
// The same picture as a JPEG: its compression's noise is what a photo gives the reducer.
execFileSync('ffmpeg', ['-loglevel', 'error', '-i', join(work, 'picture.png'), '-q:v', '4', join(work, 'photo.jpg')]);
writeFileSync(join(work, 'bad.png'), 'not a picture\n');
writeFileSync(join(work, 'bad.s3m'), Buffer.alloc(200, 0x41));

// make-intro run in `work` (so that it names the files as the page does):
// { code, refusal (its one error line without "make-intro: "), out }.
function makeIntroRelease(name, args) {
  const out = join(work, `${name}.release`);
  const made = spawnSync(makeIntro, [...args, '--no-video', '--no-web', '--out', out,
                                     '--build-dir', join(work, `${name}.build`)], { cwd: work, encoding: 'utf8' });
  return { code: made.status, refusal: made.stderr.trim().replace(/^make-intro: /, ''), out, stdout: made.stdout };
}

// The stored entries of a ZIP the page made: name -> bytes.
function zipEntries(zip) {
  const entries = new Map();
  let at = 0;
  while (zip.readUInt32LE(at) === 0x04034B50) {
    const method = zip.readUInt16LE(at + 8), size = zip.readUInt32LE(at + 18), nameLength = zip.readUInt16LE(at + 26);
    if (method !== 0) throw new Error(`the page's ZIP has an entry of method ${method}`);
    const name = zip.toString('latin1', at + 30, at + 30 + nameLength);
    const start = at + 30 + nameLength + zip.readUInt16LE(at + 28);
    entries.set(name, zip.subarray(start, start + size));
    at = start + size;
  }
  return entries;
}

// Opens the kit, gives it `inputs` ({ picture, song: files in work;
// caption, title: text; fit }) and presses `button`; the page's last kit
// message and, for the download, its ZIP.
async function useKit(page, inputs, button) {
  if (await page.isHidden('#kit')) await page.click('#make-own');
  await page.waitForFunction(() => !document.getElementById('kit-download').disabled, null, { timeout: 30000 });
  await page.setInputFiles('#kit-picture', inputs.picture && !inputs.dropped ? join(work, inputs.picture) : []);
  if (inputs.dropped) {
    // Dropped on the panel as a visitor's drag from the desktop would: the
    // kit's picture, not a song for the page.
    const transfer = await page.evaluateHandle(([b64, n]) => {
      const t = new DataTransfer();
      t.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], n));
      return t;
    }, [readFileSync(join(work, inputs.picture)).toString('base64'), inputs.picture]);
    for (const type of ['dragenter', 'dragover', 'drop']) await page.dispatchEvent('#kit', type, { dataTransfer: transfer });
  }
  await page.setInputFiles('#kit-song', inputs.song ? join(work, inputs.song) : []);
  await page.fill('#kit-caption', inputs.caption ?? '');
  await page.fill('#kit-title', inputs.title ?? '');
  await page.selectOption('#kit-fit', inputs.fit ?? 'crop');
  await page.fill('#kit-background', inputs.background ?? '');
  await page.setChecked('#kit-dither', !!inputs.dither);
  await page.fill('#kit-length', inputs.length ?? '');
  const download = button === '#kit-download' ? page.waitForEvent('download', { timeout: 30000 }).catch(() => null) : null;
  await page.click(button);
  await page.waitForFunction(() => !document.getElementById('kit-download').disabled, null, { timeout: 30000 });
  const messages = await page.$$eval('#kit-messages li', (items) => items.map((i) => i.textContent));
  let zip = null, zipName = null;
  const d = download && !(await page.$('#kit-messages li.refused')) ? await download : null;
  if (d) {
    zipName = d.suggestedFilename();
    zip = readFileSync(await d.path());
  }
  return { last: messages.at(-1) ?? '', refused: !!(await page.$('#kit-messages li.refused')), zip, zipName };
}

const RELEASES = [
  { name: 'png', inputs: { picture: 'picture.png', song: 'song.s3m', caption: 'Hello Kit', title: 'Kit Test 1' },
    args: ['--picture', 'picture.png', '--song', 'song.s3m', '--caption', 'Hello Kit', '--title', 'Kit Test 1'] },
  { name: 'png dropped',
    inputs: { picture: 'picture.png', dropped: true, song: 'song.s3m', caption: 'Hello Kit', title: 'Kit Test 1' },
    args: ['--picture', 'picture.png', '--song', 'song.s3m', '--caption', 'Hello Kit', '--title', 'Kit Test 1'] },
  { name: 'jpeg', inputs: { picture: 'photo.jpg', song: 'song.s3m', caption: 'a photo' },
    args: ['--picture', 'photo.jpg', '--song', 'song.s3m', '--caption', 'a photo'] },
  { name: 'jpeg dithered on a background of its own',
    inputs: { picture: 'photo.jpg', caption: 'dots', background: '#204080', dither: true, length: '45' },
    args: ['--picture', 'photo.jpg', '--caption', 'dots', '--background', '#204080', '--dither', '--length', '45'] },
  { name: 'letterboxed, our song', inputs: { picture: 'picture.png', caption: 'boxed in', fit: 'letterbox' },
    args: ['--picture', 'picture.png', '--caption', 'boxed in', '--fit', 'letterbox'] },
];

const REFUSALS = [
  { name: 'a picture that is none', inputs: { picture: 'bad.png', song: 'song.s3m' },
    args: ['--picture', 'bad.png', '--song', 'song.s3m'] },
  { name: 'a song that is none', inputs: { picture: 'picture.png', song: 'bad.s3m' },
    args: ['--picture', 'picture.png', '--song', 'bad.s3m'] },
  { name: 'a caption with a character it may not hold', inputs: { caption: 'intro #2' }, args: ['--caption', 'intro #2'] },
  { name: 'a length that is none', inputs: { length: 'long' }, args: ['--length', 'long'] },
  { name: 'a background that is no colour', inputs: { picture: 'picture.png', background: 'teal' },
    args: ['--picture', 'picture.png', '--background', 'teal'] },
];

const tests = {
  async 'nothing of the kit loads before it is opened'(browser, origin, problems) {
    const page = await openPage(browser, origin, '/', problems);
    const loaded = () => page.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name.split('/').pop()));
    const KIT = ['kit.js', 'kit.wasm', 'intro-program.exe', 'our-intro.exe', 'our-song.s3m', 'our-caption-glyphs.hsi'];
    const early = (await loaded()).filter((name) => KIT.includes(name));
    if (early.length) throw new Error(`the page loaded ${early.join(', ')} before the kit was opened`);
    await page.click('#make-own');
    await page.waitForFunction(() => !document.getElementById('kit-download').disabled, null, { timeout: 30000 });
    const names = new Set(await loaded());
    const missing = KIT.filter((name) => !names.has(name));
    if (missing.length) throw new Error(`the opened kit did not load ${missing.join(', ')}`);
  },

  async 'the ZIP holds make-intro\'s files byte for byte'(browser, origin, problems) {
    const page = await openPage(browser, origin, '/', problems);
    for (const { name, inputs, args } of RELEASES) {
      const expected = makeIntroRelease(name.replace(/\W+/g, '-'), args);
      if (expected.code !== 0) throw new Error(`${name}: make-intro failed: ${expected.refusal}`);
      const got = await useKit(page, inputs, '#kit-download');
      if (!got.zip) throw new Error(`${name}: the page made no ZIP: ${got.last}`);
      const made = expected.stdout.match(/archive (\S+\.ZIP)/)?.[1];
      if (got.zipName !== made) throw new Error(`${name}: the page's ZIP is ${got.zipName}, make-intro's ${made}`);
      const entries = zipEntries(got.zip);
      const names = [...entries.keys()].join(', ');
      if (names !== 'INTRO.EXE, FILE_ID.DIZ, README.TXT') throw new Error(`${name}: the page's ZIP holds ${names}`);
      const endAt = got.zip.lastIndexOf(Buffer.from([0x50, 0x4B, 0x05, 0x06]));
      const comment = got.zip.subarray(endAt + 22);
      if (endAt < 0 || got.zip.readUInt16LE(endAt + 20) !== comment.length) throw new Error(`${name}: the page's ZIP has no end record before its comment`);
      if (!comment.equals(entries.get('FILE_ID.DIZ'))) throw new Error(`${name}: the page's ZIP comment is not its FILE_ID.DIZ`);
      for (const [file, bytes] of entries) {
        const theirs = readFileSync(join(expected.out, file));
        if (!theirs.equals(bytes)) {
          if (process.env.KIT_TEST_KEEP) writeFileSync(join(process.env.KIT_TEST_KEEP, file), bytes);
          let at = 0;
          while (at < bytes.length && bytes[at] === theirs[at]) ++at;
          throw new Error(`${name}: the page's ${file} (${bytes.length} bytes) differs from make-intro's ` +
                          `(${theirs.length} bytes) from byte ${at}`);
        }
      }
    }
  },

  async 'bad inputs are refused with make-intro\'s words'(browser, origin, problems) {
    const page = await openPage(browser, origin, '/', problems);
    for (const { name, inputs, args } of REFUSALS) {
      const expected = makeIntroRelease('refused', args);
      if (expected.code !== 1) throw new Error(`${name}: make-intro exited with ${expected.code}`);
      const got = await useKit(page, inputs, '#kit-download');
      if (!got.refused || got.zip) throw new Error(`${name}: the page did not refuse it (${got.last})`);
      if (got.last !== expected.refusal) {
        throw new Error(`${name}: the page says "${got.last}", make-intro "${expected.refusal}"`);
      }
    }
  },

  async 'the preview plays the release as intro-render shows it'(browser, origin, problems) {
    const { inputs, args } = RELEASES[0];
    const expected = makeIntroRelease('preview', args);
    const tick = 0x1400;
    const page = await openPage(browser, origin, `/?stop=${tick.toString(16)}&fast`, problems);
    await useKit(page, inputs, '#kit-preview');
    await page.waitForFunction(() => window.introStats.state === 'stopped', null, { timeout: 60000 });
    const { tick: shown, rgba } = await canvasNow(page);
    const frames = join(work, 'preview.frames');
    execFileSync(introRender, ['--content', join(expected.out, 'INTRO.EXE'), '--out', frames,
                               '--frames', shown.toString(16)], { stdio: 'ignore' });
    const reference = readRgbPng(join(frames, `frame_${hex(shown)}.png`)).rgba;
    if (!rgba.equals(reference)) throw new Error(`the preview at tick ${hex(shown)}h differs from intro-render's frame`);
    // The effects module's title and length, as make-intro's summary gives them.
    const label = await page.textContent('#song');
    const song = expected.stdout.match(/song: song\.s3m: "([^"]*)".*about (\d+:\d\d)/);
    if (!song) throw new Error('make-intro\'s summary names no song');
    const want = `Your song (KITTEST1.ZIP): “${song[1]}”, ${song[2]}`;
    if (label !== want) throw new Error(`the label under the picture says "${label}", not "${want}"`);
  },
};

const { browser, reason } = await launchBrowser();
if (!browser) {
  console.log(`SKIP: the browser tests need Chromium: ${reason}`);
  process.exit(SKIPPED);
}
const server = await servePage(pageDir);
let failures = 0;
try {
  for (const [name, test] of Object.entries(tests)) {
    const problems = [];
    try {
      await test(browser, server.origin, problems);
      if (problems.length) throw new Error(problems.join('\n  '));
      console.log(`ok: ${name}`);
    } catch (e) {
      ++failures;
      console.log(`FAIL: ${name}\n  ${e.message}`);
    }
  }
} finally {
  await browser.close();
  server.stop();
  rmSync(work, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
