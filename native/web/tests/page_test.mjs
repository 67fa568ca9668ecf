// The web page in real Chromium against our own rendering: it loads without
// errors and fetches only its own files; after Start the canvas shows the
// frames intro-render writes for the same ticks, exactly (also when the test
// hook stops the emulation in the full picture, the fade-in and the blob
// spiral); the sound it computed is intro-render's WAV sample for sample; ESC
// and Stop end the intro and the page says so; a song given through the file
// control or dropped on the page plays as intro-render plays s3mconv's
// --host-only image of it, and every file the converter refuses (its own
// table of bad songs among them) leaves the song playing with the
// converter's own words on the page; 200 refusals, some superseded, leave
// the page's memory within 10 % of that after one; the poster before
// Start; the page on a phone and on a 4K screen, and its focus order.
//   node page_test.mjs PAGE_DIR INTRO_RENDER S3MCONV SONGBUILD SOURCE_DIR
// Exits 77 (skipped) when Chromium cannot start.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';

import { canvasNow, followMemories, openPage, pageMemory, runPageTests } from './page_harness.mjs';
import { readRgbPng, readWavSamples } from './reference.mjs';

const [pageDir, introRender, s3mconv, songbuild, sourceDir] = process.argv.slice(2).map((a) => resolve(a));
const RATE = 44100;
const STOP_TICKS = [0x1000, 0x4800, 0x9000];  // full picture, fade-in, blob spiral
const AUDIO_SECONDS = 3;
// The effects test module's tempo runs the timer faster than our song's:
// tick 1000h comes before 3 s there.
const SONG_STOP = 0x1400;
// Refusals in a row the page takes in the same memory.
const REFUSALS = 200;
const SONG_FILE_LIMIT = 8 << 20;

const hex = (n) => n.toString(16).toUpperCase().padStart(5, '0');
const work = mkdtempSync(join(tmpdir(), 'page-test-'));

// intro-render's frame for `tick` (made on demand) as RGBA, of our song or
// of the module image `module`.
function referenceFrame(tick, module = null) {
  const dir = module ? `${module}.frames` : work;
  const file = join(dir, `frame_${hex(tick)}.png`);
  const song = module ? ['--module', module] : [];
  if (!existsSync(file)) execFileSync(introRender, [...song, '--out', dir, '--frames', tick.toString(16)], { stdio: 'ignore' });
  if (!existsSync(file)) throw new Error(`intro-render shows no frame of tick ${hex(tick)}h${module ? ` with ${module}` : ''}: the page ran another timeline`);
  return readRgbPng(file).rgba;
}

function sameFrame(shown, tick, module = null) {
  const expected = referenceFrame(tick, module);
  if (shown.equals(expected)) return;
  let differing = 0;
  for (let k = 0; k < expected.length; k += 4) if (shown.readUInt32LE(k) !== expected.readUInt32LE(k)) ++differing;
  throw new Error(`the canvas at tick ${hex(tick)}h differs from intro-render's frame in ${differing} pixels`);
}

// The first seconds of sound the page's current run computed against
// intro-render's WAV of our song or of `module`.
async function sameSound(page, module = null) {
  const frames = AUDIO_SECONDS * RATE;
  const base64 = await page.evaluate((n) => window.introTest.recordedAudio(n), frames);
  const bytes = Buffer.from(base64, 'base64');
  const got = new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2);
  const wav = module ? `${module}.wav` : join(work, 'intro.wav');
  if (!existsSync(wav)) execFileSync(introRender, [...(module ? ['--module', module] : []), '--wav', wav], { stdio: 'ignore' });
  const expected = readWavSamples(wav).subarray(0, 2 * frames);
  if (got.length !== expected.length) throw new Error(`the page computed ${got.length / 2} frames, not ${frames}`);
  let audible = 0;
  for (let i = 0; i < expected.length; ++i) {
    if (got[i] !== expected[i]) throw new Error(`sample ${i} (frame ${i >> 1}) is ${got[i]}, intro-render's ${expected[i]}`);
    if (expected[i] !== 0) ++audible;
  }
  if (audible < expected.length / 4) throw new Error(`only ${audible} samples of the span are not silence`);
}

// s3mconv --host-only on `name` in the scratch folder: the image (or null
// when it refuses) and what it says after "s3mconv: ", one line each.
function s3mconvHostOnly(name) {
  const image = join(work, `${name}.bin`);
  const run = spawnSync(s3mconv, ['--host-only', name, image], { cwd: work, encoding: 'latin1' });
  if (run.status !== 0 && run.status !== 1) throw new Error(`s3mconv ${name}: ${run.error || run.stderr}`);
  const lines = run.stderr.split('\n').filter((l) => l).map((l) => l.replace(/^s3mconv: /, ''));
  return { image: run.status === 0 ? image : null, lines };
}

// What s3mconv --host-only says of the file `name` in the scratch folder,
// which it must refuse.
function s3mconvRefusal(name) {
  const { image, lines } = s3mconvHostOnly(name);
  if (image || !lines.length) throw new Error(`s3mconv converted ${name}`);
  return lines;
}

// The page's messages are s3mconv's `lines` followed by a line that says
// the song stays (`keeps`).
const sameRefusal = (shown, lines, keeps) => shown.slice(0, -1).join('\n') === lines.join('\n') && keeps.test(shown.at(-1));

// The songs: the effects test module, and the same with an effect the
// player cannot carry (converted with a warning), made by songbuild.
function songFile(name) {
  const file = join(work, name);
  if (existsSync(file)) return file;
  if (name === 'effects.s3m') {
    writeFileSync(file, readFileSync(join(sourceDir, 'tests/effects/effects.s3m')));
  } else {
    const source = readFileSync(join(sourceDir, 'tests/effects/effects.song'), 'latin1');
    const changed = source.replace('04 ... .. .. D08', '04 ... .. .. M08');
    if (changed === source) throw new Error('effects.song no longer has the row the warning test changes');
    writeFileSync(join(work, 'warned.song'), changed, 'latin1');
    execFileSync(songbuild, [join(work, 'warned.song'), file], { stdio: 'ignore' });
  }
  return file;
}

// Files the converter refuses, in the scratch folder, with their sizes: the
// converter's own table of bad songs (s3m-bad-songs, beside s3mconv), a file
// cut off inside the header and one that is no S3M at all.
function refusedFiles() {
  const list = join(work, 'refusals.txt');
  if (!existsSync(list)) {
    execFileSync(join(dirname(s3mconv), 's3m-bad-songs'), [work], { stdio: 'ignore' });
    writeFileSync(join(work, 'truncated.s3m'), readFileSync(songFile('effects.s3m')).subarray(0, 100));
    writeFileSync(join(work, 'picture.png'), readFileSync(join(pageDir, 'poster.png')));
  }
  const table = readFileSync(list, 'latin1').split('\n').filter((l) => l).map((l) => l.split('\t')[0]);
  return [...table, 'truncated.s3m', 'picture.png'].map((name) => [name, statSync(join(work, name)).size]);
}

// Chooses the file `name` of the scratch folder through the file control.
const choose = (page, name) => page.setInputFiles('#song-file', join(work, name));

// Waits until the page shows what it says of file `name`.
const answered = (page, name) =>
  page.waitForFunction((n) => [...document.querySelectorAll('#messages li')].some((i) => i.textContent.startsWith(`${n}: `)),
                       name, { timeout: 10000 });

const messages = (page) => page.$$eval('#messages li', (items) => items.map((i) => i.textContent));
const songLabel = (page) => page.textContent('#song');
// A release's page (make-intro names its title in a meta tag) calls its song
// the intro's; ours calls it ours.
const ourSongName = (page) => page.evaluate(() =>
  (document.querySelector('meta[name="intro-title"]') ? 'The intro\'s song' : 'Our song'));

// Waits until the page has taken the song (its label names the file) and
// the page's run count is `runs`.
async function songTaken(page, name, runs) {
  await page.waitForFunction(([n, r]) => document.getElementById('song').textContent.includes(`(${n})`) &&
                                         window.introStats.runs === r, [name, runs], { timeout: 10000 });
}

// Drops `file` on the page as a visitor's drag from the desktop would.
async function dropFile(page, file, name) {
  const bytes = readFileSync(file).toString('base64');
  const transfer = await page.evaluateHandle(([b64, n]) => {
    const data = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const t = new DataTransfer();
    t.items.add(new File([data], n));
    return t;
  }, [bytes, name]);
  for (const type of ['dragenter', 'dragover', 'drop']) await page.dispatchEvent('main', type, { dataTransfer: transfer });
}

async function start(page) {
  await page.click('#start');
  await page.waitForFunction(() => window.introStats.picturesDrawn > 0, null, { timeout: 10000 });
}

const tests = {
  async 'Start shows the frames intro-render makes, at an integer scale and 4:3'(browser, origin, problems) {
    const page = await openPage(browser, origin, '/', problems);
    await start(page);
    await page.waitForTimeout(1500);
    const { tick, rgba } = await canvasNow(page);
    if (!(tick > 0)) throw new Error(`the canvas shows tick ${tick} after 1.5 s`);
    sameFrame(rgba, tick);
    const box = async () => page.$eval('#screen', (c) => [c.clientWidth, c.clientHeight]);
    const [w, h] = await box();
    if (w % 320 !== 0 || h * 320 !== w * 200) throw new Error(`the canvas is ${w} x ${h}, no integer scale of 320 x 200`);
    await page.check('#aspect');
    const [w43, h43] = await box();
    if (w43 % 320 !== 0 || h43 * 4 !== w43 * 3) throw new Error(`with 4:3 the canvas is ${w43} x ${h43}`);
    await page.context().close();
  },

  async 'the emulation stopped at a tick leaves exactly intro-render\'s frame of that tick'(browser, origin, problems) {
    for (const stop of STOP_TICKS) {
      const page = await openPage(browser, origin, `/?stop=${stop.toString(16)}&fast`, problems);
      await page.click('#start');
      await page.waitForFunction(() => window.introStats.state !== 'running' && window.introStats.state !== 'ready',
                                 null, { timeout: 60000 });
      const state = await page.evaluate(() => window.introStats.state);
      if (state !== 'stopped') throw new Error(`stop=${hex(stop)}: the run ended as ${state}`);
      const { tick, rgba } = await canvasNow(page);
      if (!(tick >= stop && tick < stop + 0x40)) throw new Error(`stop=${hex(stop)}: the canvas shows tick ${tick}`);
      sameFrame(rgba, tick);
      const status = await page.textContent('#status');
      if (!status.includes(`${tick.toString(16).toUpperCase()}h`)) throw new Error(`status says "${status}"`);
      await page.context().close();
    }
  },

  async 'the sound the page computed is intro-render\'s WAV'(browser, origin, problems) {
    // Paced by the sound output as a visitor hears it, stopped after the span.
    const page = await openPage(browser, origin, '/?record&stop=1000', problems);
    await page.click('#start');
    await page.waitForFunction(() => window.introStats.state === 'stopped', null, { timeout: 20000 });
    await sameSound(page);
    await page.context().close();
  },

  async 'without an audio worklet (plain http) the intro runs silent, paced by the wall clock'(browser, origin, problems) {
    const page = await openPage(browser, origin, '/', problems, {}, () => { delete window.AudioWorkletNode; });
    await start(page);
    await page.waitForTimeout(2000);
    const status = await page.textContent('#status');
    if (!status.startsWith('Playing without sound')) throw new Error(`the page says "${status}"`);
    // About 1640 ticks a second: after 2 s well past 0, and (paced, however
    // loaded the machine) short of where 3.5 s would be, which an unpaced
    // run passes within a second.
    const tick = await page.evaluate(() => window.introTest.shownTick);
    if (!(tick > 0x200 && tick < 0x1600)) throw new Error(`after 2 s the canvas shows tick ${hex(tick)}h`);
    await page.context().close();
  },

  async 'ESC ends the intro and the page says so; other keys do not'(browser, origin, problems) {
    const page = await openPage(browser, origin, '/', problems);
    await start(page);
    // Held as a hand holds them: the intro reads the keyboard once a frame.
    const hold = async (key) => {
      await page.keyboard.down(key);
      await page.waitForTimeout(100);
      await page.keyboard.up(key);
    };
    for (const key of ['Space', 'Enter', 'KeyQ']) await hold(key);
    await page.waitForTimeout(500);
    const state = await page.evaluate(() => window.introStats.state);
    if (state !== 'running') throw new Error(`after Space, Enter and Q the intro is ${state}`);
    await hold('Escape');
    await page.waitForFunction(() => window.introStats.state === 'ended', null, { timeout: 3000 });
    const status = await page.textContent('#status');
    if (!status.startsWith('The intro has ended.')) throw new Error(`the page says "${status}"`);
    const tick = await page.evaluate(() => window.introTest.shownTick);
    if (tick > 0x1000) throw new Error(`the last frame is at tick ${hex(tick)}h: ESC took too long`);
    await page.context().close();
  },

  async 'before Start: what this is, the poster (the intro\'s first picture) and our song'(browser, origin, problems) {
    const page = await openPage(browser, origin, '/', problems);
    await page.waitForFunction(() => document.getElementById('song').textContent !== '');
    const about = await page.textContent('#about');
    if (!/DOS intro/.test(about) || !/emulated PC/.test(about)) throw new Error(`the page says "${about}"`);
    const label = await songLabel(page), ours = await ourSongName(page);
    if (!label.startsWith(`${ours}: “`) || !/”, \d+:\d\d$/.test(label)) throw new Error(`under the picture: "${label}"`);
    const button = await page.textContent('#our-song');
    if (button !== ours) throw new Error(`the song button says "${button}"`);
    // A release's page is headed and titled by the release's own title.
    const names = await page.evaluate(() => [document.querySelector('meta[name="intro-title"]')?.content ?? 'realmode',
                                             document.title, document.querySelector('h1').textContent]);
    if (names[1] !== names[0] || names[2] !== names[0]) throw new Error(`titled ${names.slice(1)} for "${names[0]}"`);
    // The poster stays drawn: the program runs only after Start.
    await page.waitForTimeout(300);
    const { rgba } = await canvasNow(page);
    sameFrame(rgba, 0);
    await page.context().close();
  },

  async 'a song chosen before Start plays as intro-render plays s3mconv\'s image of it, fetching nothing'(browser, origin, problems) {
    const song = songFile('effects.s3m');
    const { image, lines } = s3mconvHostOnly('effects.s3m');
    const page = await openPage(browser, origin, `/?record&stop=${SONG_STOP.toString(16)}`, problems);
    const requests = [];
    page.on('request', (r) => requests.push(r.url()));
    await page.setInputFiles('#song-file', song);
    await songTaken(page, 'effects.s3m', 0);
    const label = await songLabel(page);
    if (!label.startsWith('Your song (effects.s3m): “effects test”, ')) throw new Error(`under the picture: "${label}"`);
    if (requests.length) throw new Error(`taking the song fetched ${requests.join(', ')}`);
    await page.click('#start');
    await page.waitForFunction(() => window.introStats.state === 'stopped', null, { timeout: 20000 });
    const { tick, rgba } = await canvasNow(page);
    sameFrame(rgba, tick, image);
    await sameSound(page, image);
    const shown = await messages(page);
    if (shown.join('\n') !== lines.join('\n')) throw new Error(`the page says ${shown}, s3mconv ${lines}`);
    await page.context().close();
  },

  async 'a song dropped while the intro plays starts it again with that song'(browser, origin, problems) {
    const song = songFile('effects.s3m');
    const { image, lines } = s3mconvHostOnly('effects.s3m');
    const page = await openPage(browser, origin, `/?record&stop=${SONG_STOP.toString(16)}`, problems);
    await start(page);
    await dropFile(page, song, 'effects.s3m');
    await songTaken(page, 'effects.s3m', 2);
    await page.waitForFunction(() => window.introStats.state === 'stopped', null, { timeout: 20000 });
    const { tick, rgba } = await canvasNow(page);
    sameFrame(rgba, tick, image);
    await sameSound(page, image);
    await page.context().close();
  },

  async 'refused files leave the song playing, in the converter\'s words; warnings are shown too'(browser, origin, problems) {
    const page = await openPage(browser, origin, '/', problems);
    await start(page);
    for (const [name] of refusedFiles()) {
      const lines = s3mconvRefusal(name);
      await choose(page, name);
      await answered(page, name);
      const shown = await messages(page);
      if (!sameRefusal(shown, lines, /plays on/)) {
        throw new Error(`for ${name} the page says\n    ${shown.join('\n    ')}\n  s3mconv says\n    ${lines.join('\n    ')}`);
      }
      const before = await page.evaluate(() => window.introTest.shownTick);
      await page.waitForTimeout(400);
      const state = await page.evaluate(() => ({ ...window.introStats, tick: window.introTest.shownTick }));
      if (state.state !== 'running' || state.runs !== 1 || !(state.tick > before)) {
        throw new Error(`after ${name} the intro is ${state.state} (run ${state.runs}, tick ${state.tick} after ${before})`);
      }
      if (!(await songLabel(page)).startsWith(await ourSongName(page))) {
        throw new Error(`after ${name}: "${await songLabel(page)}"`);
      }
    }
    const warned = songFile('warned.s3m');
    const { lines } = s3mconvHostOnly('warned.s3m');
    if (!lines.length || !lines.every((l) => l.startsWith('warned.s3m: warning: '))) throw new Error(`s3mconv says ${lines}`);
    await page.setInputFiles('#song-file', warned);
    await songTaken(page, 'warned.s3m', 2);
    const shown = await messages(page);
    if (shown.join('\n') !== lines.join('\n')) throw new Error(`the page says ${shown}, s3mconv ${lines}`);
    await page.click('#our-song');
    await page.waitForFunction(() => window.introStats.runs === 3, null, { timeout: 10000 });
    if (!(await songLabel(page)).startsWith(await ourSongName(page))) {
      throw new Error(`after Our song: "${await songLabel(page)}"`);
    }
    await page.context().close();
  },

  async 'every refused or superseded file lets go of what it made: 200 refusals leave the page\'s memory as one did'(browser, origin, problems) {
    // The files the page reads (those over the song-file limit it refuses unread).
    const refused = refusedFiles().filter(([, size]) => size < SONG_FILE_LIMIT).map(([name]) => [name, s3mconvRefusal(name)]);
    const page = await openPage(browser, origin, '/', problems, {}, followMemories);
    let after1 = null;
    for (let i = 0; i < REFUSALS; ++i) {
      const [name, lines] = refused[i % refused.length];
      // Now and then a file chosen while the one before is still converting.
      if (i % 10 === 5) await choose(page, refused[(i + 1) % refused.length][0]);
      await choose(page, name);
      await answered(page, name);
      const shown = await messages(page);
      if (!sameRefusal(shown, lines, /stays as it was/)) {
        throw new Error(`refusal ${i + 1}, ${name}: the page says\n    ${shown.join('\n    ')}\n  s3mconv says\n    ${lines.join('\n    ')}`);
      }
      if (i === 0) after1 = await pageMemory(page);
    }
    const after = await pageMemory(page);
    if (after.bytes > after1.bytes * 1.1) {
      throw new Error(`after ${REFUSALS} refusals the page holds ${after.bytes} bytes (${after.memories} WebAssembly memories), ` +
                      `after one ${after1.bytes} (${after1.memories})`);
    }
    // The page still takes a song and plays it.
    await page.setInputFiles('#song-file', songFile('effects.s3m'));
    await songTaken(page, 'effects.s3m', 0);
    await start(page);
    await page.context().close();
  },

  async 'Stop (by touch) ends the intro as ESC does; Again plays the chosen song afresh, without reloading'(browser, origin, problems) {
    const song = songFile('effects.s3m');
    const { image } = s3mconvHostOnly('effects.s3m');
    const page = await openPage(browser, origin, `/?record&stop=${SONG_STOP.toString(16)}`, problems, { hasTouch: true });
    await page.setInputFiles('#song-file', song);
    await songTaken(page, 'effects.s3m', 0);
    await page.evaluate(() => { window.sameDocument = true; });
    await start(page);
    await page.tap('#stop');
    await page.waitForFunction(() => window.introStats.state === 'ended', null, { timeout: 3000 });
    const tick = await page.evaluate(() => window.introTest.shownTick);
    if (tick > 0x1000) throw new Error(`the last frame is at tick ${hex(tick)}h: Stop took too long`);
    if ((await page.textContent('#start')) !== 'Again') throw new Error('no Again after the end');
    await page.tap('#start');
    await page.waitForFunction(() => window.introStats.state === 'stopped', null, { timeout: 20000 });
    if (!(await page.evaluate(() => window.sameDocument))) throw new Error('Again reloaded the page');
    const shown = await canvasNow(page);
    sameFrame(shown.rgba, shown.tick, image);
    await sameSound(page, image);
    await page.context().close();
  },

  async 'by keyboard alone: Enter on Start, then on Stop, which has the focus, and the focus on Again'(browser, origin, problems) {
    const page = await openPage(browser, origin, '/', problems);
    const focusedText = () => page.evaluate(() => document.activeElement.textContent);
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.introStats.picturesDrawn > 0, null, { timeout: 10000 });
    if ((await focusedText()) !== 'Stop') throw new Error(`while playing the focus is on "${await focusedText()}"`);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.introStats.state === 'ended', null, { timeout: 3000 });
    if ((await focusedText()) !== 'Again') throw new Error(`after the end the focus is on "${await focusedText()}"`);
    await page.context().close();
  },

  async 'a phone and a 4K screen: the picture fits at an integer scale, focus goes through every control'(browser, origin, problems) {
    for (const [width, height, touch] of [[360, 640, true], [3840, 2160, false]]) {
      const page = await openPage(browser, origin, '/', problems, { viewport: { width, height }, hasTouch: touch });
      const layout = await page.evaluate(() => ({
        canvas: document.getElementById('screen').getBoundingClientRect().toJSON(),
        scrollWidth: document.documentElement.scrollWidth,
        controls: [...document.querySelectorAll('button, label.file-button')].map((c) => c.getBoundingClientRect().right),
      }));
      const { canvas } = layout;
      if (canvas.width % 320 !== 0 || canvas.height * 320 !== canvas.width * 200) {
        throw new Error(`${width} x ${height}: the canvas is ${canvas.width} x ${canvas.height}`);
      }
      if (layout.scrollWidth > width || layout.controls.some((r) => r > width)) {
        throw new Error(`${width} x ${height}: the page is ${layout.scrollWidth} pixels wide`);
      }
      if (width > 3000 && canvas.width < 320 * 8) throw new Error(`${width} x ${height}: the canvas is only ${canvas.width} wide`);
      // Tab reaches every enabled control, the hidden file input by its label.
      const order = [];
      for (let i = 0; i < 4; ++i) {
        await page.keyboard.press('Tab');
        order.push(await page.evaluate(() => {
          const e = document.activeElement;
          return e.labels?.[0]?.textContent.trim() || e.textContent.trim();
        }));
      }
      const expected = ['Start', '4:3', 'Fullscreen', 'Choose a song'];
      if (order.join(', ') !== expected.join(', ')) throw new Error(`${width} x ${height}: Tab goes to ${order.join(', ')}`);
      await page.context().close();
    }
  },
};

await runPageTests(tests, pageDir, work);
