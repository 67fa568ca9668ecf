// The page's "Make your own" in Chromium against make-intro: for the same
// inputs (pictures PNG and JPEG and songs made by our tools, a system TTF
// font, captions, credits, every picture and caption setting) the deflated
// ZIP the page makes holds make-intro's INTRO.EXE, FILE_ID.DIZ and README.TXT
// byte for byte, with FILE_ID.DIZ as its comment; bad inputs are refused with
// make-intro's words; the preview plays the release in the page's player as
// intro-render shows it.
//
//   node kit_test.mjs PAGE_DIR MAKE_INTRO INTRO_RENDER PICDRAW SONGBUILD SOURCE_DIR FIXTURES
import { execFileSync, spawnSync } from 'node:child_process';
import { inflateRawSync } from 'node:zlib';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { canvasNow, openPage, runPageTests } from './page_harness.mjs';
import { readRgbPng } from './reference.mjs';

const [pageDir, makeIntro, introRender, picdraw, songbuild, sourceDir, fixtures] =
  process.argv.slice(2).map((a) => resolve(a));
const work = mkdtempSync(join(tmpdir(), 'kit-test-'));
const hex = (n) => n.toString(16).toUpperCase().padStart(5, '0');

// The inputs, made by our tools, and the bad ones.
execFileSync(picdraw, [join(work, 'picture.png')], { stdio: 'ignore' });
execFileSync(songbuild, [join(sourceDir, 'tests/effects/effects.song'), join(work, 'song.s3m')], { stdio: 'ignore' });
// The same picture as a JPEG: its compression's noise is what a photo gives the reducer.
execFileSync('ffmpeg', ['-loglevel', 'error', '-i', join(work, 'picture.png'), '-q:v', '4', join(work, 'photo.jpg')]);
writeFileSync(join(work, 'bad.png'), 'not a picture\n');
writeFileSync(join(work, 'bad.s3m'), Buffer.alloc(200, 0x41));
writeFileSync(join(work, 'bad.ttf'), 'not a font\n');
// A song too big for conventional memory (INTRO.EXE needs extended memory
// for it), and one whose samples the card's 1 MB cannot hold.
execFileSync(fixtures, ['big-song', join(work, 'big.s3m'), '450000'], { stdio: 'ignore' });
execFileSync(fixtures, ['big-song', join(work, 'huge.s3m'), '1100000'], { stdio: 'ignore' });
// Fonts of others, from where Debian's fonts-dejavu-core puts them: one
// wider than ours, one that still fits our caption.
const FONTS = '/usr/share/fonts/truetype/dejavu';
writeFileSync(join(work, 'serif.ttf'), readFileSync(join(FONTS, 'DejaVuSerif-Bold.ttf')));
writeFileSync(join(work, 'sans.ttf'), readFileSync(join(FONTS, 'DejaVuSans.ttf')));
// Captions as make-intro's --captions reads them: one a line, blank lines
// and the spaces around a caption left out.
const CAPTIONS = 'first words\n\n  more!  \r\n(3) + last';
writeFileSync(join(work, 'captions.txt'), CAPTIONS);

// make-intro run in `work` (so that it names the files as the page does):
// { code, refusal (its one error line without "make-intro: "), out }.
function makeIntroRelease(name, args) {
  const out = join(work, `${name}.release`);
  const made = spawnSync(makeIntro, [...args, '--no-video', '--no-web', '--out', out,
                                     '--build-dir', join(work, `${name}.build`)], { cwd: work, encoding: 'utf8' });
  return { code: made.status, refusal: made.stderr.trim().replace(/^make-intro: /, ''), out, stdout: made.stdout };
}

// The deflated entries of a ZIP the page made, inflated and checked against
// their sizes: name -> bytes.
function zipEntries(zip) {
  const entries = new Map();
  let at = 0;
  while (zip.readUInt32LE(at) === 0x04034B50) {
    const method = zip.readUInt16LE(at + 8), packed = zip.readUInt32LE(at + 18), size = zip.readUInt32LE(at + 22);
    const nameLength = zip.readUInt16LE(at + 26);
    const name = zip.toString('latin1', at + 30, at + 30 + nameLength);
    if (method !== 8) throw new Error(`the page's ZIP has ${name} of method ${method}, not deflated`);
    const start = at + 30 + nameLength + zip.readUInt16LE(at + 28);
    const bytes = inflateRawSync(zip.subarray(start, start + packed));
    if (bytes.length !== size) throw new Error(`the page's ${name} inflates to ${bytes.length} bytes, not ${size}`);
    if (packed >= size) throw new Error(`the page's ${name} is not smaller deflated (${packed} of ${size} bytes)`);
    entries.set(name, bytes);
    at = start + packed;
  }
  return entries;
}

// Opens the kit, gives it `inputs` ({ picture, song, font: files in work;
// dropped: the picture dropped rather than chosen; captions (lines), title,
// author, group, year, tolerance, background, backgroundColour, blobColour:
// text; fit, blobs, captionRow, captionStyle: choices; dither }) and presses
// `button`; the page's kit messages (the last, whether it refused, those
// marked) and, for the download, its ZIP.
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
  await page.setInputFiles('#kit-font', inputs.font ? join(work, inputs.font) : []);
  const TEXT = { captions: 'captions', title: 'title', author: 'author', group: 'group', year: 'year',
                 tolerance: 'tolerance', background: 'background', backgroundColour: 'background-colour',
                 blobColour: 'blob-colour', length: 'length' };
  for (const [key, id] of Object.entries(TEXT)) await page.fill(`#kit-${id}`, inputs[key] ?? '');
  const CHOICES = { fit: ['fit', 'crop'], blobs: ['blobs', ''], captionRow: ['caption-row', 'top'],
                    captionStyle: ['caption-style', 'boxes'] };
  for (const [key, [id, ours]] of Object.entries(CHOICES)) await page.selectOption(`#kit-${id}`, inputs[key] ?? ours);
  await page.setChecked('#kit-dither', !!inputs.dither);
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
  const marked = await page.$$eval('#kit-messages li.marked', (items) => items.map((i) => i.textContent));
  return { messages, last: messages.at(-1) ?? '', refused: !!(await page.$('#kit-messages li.refused')), marked, zip,
           zipName };
}

const RELEASES = [
  { name: 'png', inputs: { picture: 'picture.png', song: 'song.s3m', captions: 'Hello Kit', title: 'Kit Test 1' },
    args: ['--picture', 'picture.png', '--song', 'song.s3m', '--caption', 'Hello Kit', '--title', 'Kit Test 1'] },
  { name: 'png dropped',
    inputs: { picture: 'picture.png', dropped: true, song: 'song.s3m', captions: 'Hello Kit', title: 'Kit Test 1' },
    args: ['--picture', 'picture.png', '--song', 'song.s3m', '--caption', 'Hello Kit', '--title', 'Kit Test 1'] },
  { name: 'jpeg', inputs: { picture: 'photo.jpg', song: 'song.s3m', captions: 'a photo' },
    args: ['--picture', 'photo.jpg', '--song', 'song.s3m', '--caption', 'a photo'] },
  { name: 'jpeg dithered on a background of its own',
    inputs: { picture: 'photo.jpg', captions: 'dots', background: '#204080', dither: true, length: '45' },
    args: ['--picture', 'photo.jpg', '--caption', 'dots', '--background', '#204080', '--dither', '--length', '45'] },
  { name: 'letterboxed, our song', inputs: { picture: 'picture.png', captions: 'boxed in', fit: 'letterbox' },
    args: ['--picture', 'picture.png', '--caption', 'boxed in', '--fit', 'letterbox'] },
  { name: 'a TTF font of its own, captions in the letters alone at the bottom',
    inputs: { picture: 'picture.png', font: 'serif.ttf', captions: 'Serif Words', captionRow: 'bottom',
              captionStyle: 'letters' },
    args: ['--picture', 'picture.png', '--font', 'serif.ttf', '--caption', 'Serif Words', '--caption-row', 'bottom',
           '--caption-style', 'letters'] },
  { name: 'credits with a title in other scripts',
    inputs: { song: 'song.s3m', captions: 'cafe', title: 'Café Ωmega – 東京', author: 'Zoë Åberg',
              group: 'Ærø Crew', year: '1994' },
    args: ['--song', 'song.s3m', '--caption', 'cafe', '--title', 'Café Ωmega – 東京', '--author', 'Zoë Åberg',
           '--group', 'Ærø Crew', '--year', '1994'] },
  { name: 'several captions, from a captions file and from the page\'s lines',
    inputs: { picture: 'photo.jpg', captions: CAPTIONS, captionRow: 'middle' },
    args: ['--picture', 'photo.jpg', '--captions', 'captions.txt', '--caption-row', 'middle'] },
  { name: 'blobs over, colours of its own, a tolerance',
    inputs: { picture: 'picture.png', captions: 'over it', blobs: 'over', blobColour: '255,128,0',
              backgroundColour: '#102030', tolerance: '60', author: 'someone' },
    args: ['--picture', 'picture.png', '--caption', 'over it', '--blobs', 'over', '--blob-colour', '255,128,0',
           '--background-colour', '#102030', '--tolerance', '60', '--author', 'someone'] },
  { name: 'a song that needs extended memory', inputs: { song: 'big.s3m', captions: 'big' },
    args: ['--song', 'big.s3m', '--caption', 'big'], extended: true },
  { name: 'blobs behind by choice, our caption in a font of its own, a group alone',
    inputs: { picture: 'photo.jpg', blobs: 'behind', font: 'sans.ttf', group: 'Kit Crew' },
    args: ['--picture', 'photo.jpg', '--blobs', 'behind', '--font', 'sans.ttf', '--group', 'Kit Crew'] },
];

const REFUSALS = [
  { name: 'a picture that is none', inputs: { picture: 'bad.png', song: 'song.s3m' },
    args: ['--picture', 'bad.png', '--song', 'song.s3m'] },
  { name: 'a song that is none', inputs: { picture: 'picture.png', song: 'bad.s3m' },
    args: ['--picture', 'picture.png', '--song', 'bad.s3m'] },
  { name: 'a caption with a character it may not hold', inputs: { captions: 'intro #2' }, args: ['--caption', 'intro #2'] },
  { name: 'a length that is none', inputs: { length: 'long' }, args: ['--length', 'long'] },
  { name: 'a background that is no colour', inputs: { picture: 'picture.png', background: 'teal' },
    args: ['--picture', 'picture.png', '--background', 'teal'] },
  { name: 'a blob colour that is none', inputs: { blobColour: '300,0,0' }, args: ['--blob-colour', '300,0,0'] },
  { name: 'a background shown as no colour', inputs: { backgroundColour: 'dark' }, args: ['--background-colour', 'dark'] },
  { name: 'a year out of range', inputs: { year: '94' }, args: ['--year', '94'] },
  { name: 'a tolerance out of range', inputs: { tolerance: '256' }, args: ['--tolerance', '256'] },
  { name: 'a tolerance that is no number', inputs: { tolerance: 'some' }, args: ['--tolerance', 'some'] },
  { name: 'a font that is none', inputs: { font: 'bad.ttf', captions: 'words' }, args: ['--font', 'bad.ttf', '--caption', 'words'] },
  { name: 'nine captions', inputs: { captions: 'a\nb\nc\nd\ne\nf\ng\nh\ni' },
    args: ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'].flatMap((c) => ['--caption', c]) },
  { name: 'a caption too wide in a font of its own', inputs: { font: 'serif.ttf', captions: 'a caption far too wide' },
    args: ['--font', 'serif.ttf', '--caption', 'a caption far too wide'] },
  { name: 'an author\'s name too long to credit', inputs: { author: 'Æ'.repeat(37) }, args: ['--author', 'Æ'.repeat(37)] },
  { name: 'a title with a control character', inputs: { title: 'bell\u0007' }, args: ['--title', 'bell\u0007'] },
  { name: 'a song too big for INTRO.EXE even with extended memory', inputs: { song: 'huge.s3m' },
    args: ['--song', 'huge.s3m'] },
];

const tests = {
  async 'nothing of the kit loads before it is opened'(browser, origin, problems) {
    const page = await openPage(browser, origin, '/', problems);
    const loaded = () => page.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name.split('/').pop()));
    const KIT = ['kit.js', 'kit.wasm', 'fflate.js', 'intro-program.exe', 'our-intro.exe', 'our-song.s3m',
                 'our-glyph-settings.txt', 'our-caption-glyphs.hsi'];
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
    for (const { name, inputs, args, extended = false } of RELEASES) {
      const expected = makeIntroRelease(name.replace(/\W+/g, '-'), args);
      if (expected.code !== 0) throw new Error(`${name}: make-intro failed: ${expected.refusal}`);
      const got = await useKit(page, inputs, '#kit-download');
      if (!got.zip) throw new Error(`${name}: the page made no ZIP: ${got.last}`);
      // make-intro's word on the memory INTRO.EXE needs, among the kit's, and
      // marked where it needs extended memory.
      const memory = expected.stdout.match(/^make-intro:   (INTRO\.EXE: .*)$/m)?.[1];
      if (!memory || !got.messages.includes(memory)) {
        throw new Error(`${name}: the kit does not say make-intro's "${memory}"`);
      }
      if (memory.includes('needs extended memory') !== extended) {
        throw new Error(`${name}: make-intro says "${memory}"`);
      }
      const marked = got.marked.join('\n'), mark = extended ? memory : '';
      if (marked !== mark) throw new Error(`${name}: the kit marked "${marked}", not "${mark}"`);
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

await runPageTests(tests, pageDir, work);
