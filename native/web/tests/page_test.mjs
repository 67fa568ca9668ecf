// The web page in real Chromium against our own rendering: it loads without
// errors and fetches only its own files; after Start the canvas shows the
// frames intro-render writes for the same ticks, exactly (also when the test
// hook stops the emulation in the full picture, the fade-in and the blob
// spiral); the sound it computed is intro-render's WAV sample for sample; ESC
// ends the intro and the page says so.
//   node page_test.mjs PAGE_DIR INTRO_RENDER
// Exits 77 (skipped) when Chromium cannot start.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { canvasNow, launchBrowser, openPage, servePage } from './page_harness.mjs';
import { readRgbPng, readWavSamples } from './reference.mjs';

const [pageDir, introRender] = process.argv.slice(2);
const SKIPPED = 77;
const RATE = 44100;
const STOP_TICKS = [0x1000, 0x4800, 0x9000];  // full picture, fade-in, blob spiral
const AUDIO_SECONDS = 3;

const hex = (n) => n.toString(16).toUpperCase().padStart(5, '0');
const work = mkdtempSync(join(tmpdir(), 'page-test-'));

// intro-render's frame for `tick` (made on demand) as RGBA.
function referenceFrame(tick) {
  const file = join(work, `frame_${hex(tick)}.png`);
  if (!existsSync(file)) execFileSync(introRender, ['--out', work, '--frames', tick.toString(16)], { stdio: 'ignore' });
  if (!existsSync(file)) throw new Error(`intro-render wrote no frame for tick ${hex(tick)}h`);
  return readRgbPng(file).rgba;
}

function sameFrame(shown, tick) {
  const expected = referenceFrame(tick);
  if (shown.equals(expected)) return;
  let differing = 0;
  for (let k = 0; k < expected.length; k += 4) if (shown.readUInt32LE(k) !== expected.readUInt32LE(k)) ++differing;
  throw new Error(`the canvas at tick ${hex(tick)}h differs from intro-render's frame in ${differing} pixels`);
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
    const frames = AUDIO_SECONDS * RATE;
    const base64 = await page.evaluate((n) => window.introTest.recordedAudio(n), frames);
    const bytes = Buffer.from(base64, 'base64');
    const got = new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2);
    const wav = join(work, 'intro.wav');
    if (!existsSync(wav)) execFileSync(introRender, ['--wav', wav], { stdio: 'ignore' });
    const expected = readWavSamples(wav).subarray(0, 2 * frames);
    if (got.length !== expected.length) throw new Error(`the page computed ${got.length / 2} frames, not ${frames}`);
    let audible = 0;
    for (let i = 0; i < expected.length; ++i) {
      if (got[i] !== expected[i]) throw new Error(`sample ${i} (frame ${i >> 1}) is ${got[i]}, intro-render's ${expected[i]}`);
      if (expected[i] !== 0) ++audible;
    }
    if (audible < expected.length / 4) throw new Error(`only ${audible} samples of the span are not silence`);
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
