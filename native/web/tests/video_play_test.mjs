// intro-render's videos in Chromium's <video>, as a visitor's browser plays
// them: each format (upload, native) loads, plays to its end at its size
// with every picture decoded, and carries decoded sound; a picture drawn as
// it was presented shows the intro, the upload one between black bars.
//   node video_play_test.mjs INTRO_RENDER
// Exits 77 (skipped) when Chromium cannot start.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { launchBrowser, servePage } from './page_harness.mjs';

const introRender = resolve(process.argv[2]);
const SKIPPED = 77;
const KEYS = '3000000:1';  // ESC after 2.5 s: the run ends soon after
const LOOK_AT = 2;          // seconds: the full picture

const formats = [
  { name: 'upload', args: ['--video-format', 'upload'], width: 1920, height: 1080, rate: 60 },
  { name: 'native', args: [], width: 1280, height: 800, rate: 70 },
];

const work = mkdtempSync(join(tmpdir(), 'video-play-'));
writeFileSync(join(work, 'index.html'), '<!doctype html><title>videos</title><link rel="icon" href="data:,">\n');
for (const f of formats) {
  const run = spawnSync(introRender, ['--video', join(work, `${f.name}.mp4`), ...f.args, '--keys', KEYS], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`intro-render for the ${f.name} video: ${run.error || run.stderr}`);
  f.pictures = Number(/wrote .*: (\d+) pictures/.exec(run.stderr)[1]);
}

// Plays `file` in a muted <video> to its end; what the element reports, and
// the middle row of pixels ([R, G, B, A] each) of the first picture at or
// past `at` seconds, drawn on a canvas as it was presented.
async function play(page, file, at) {
  return page.evaluate(async ([src, at]) => {
    const video = document.createElement('video');
    video.muted = true;
    video.src = src;
    document.body.append(video);
    let row = null;
    const look = (now, picture) => {
      if (picture.mediaTime < at) {
        video.requestVideoFrameCallback(look);
        return;
      }
      const canvas = document.createElement('canvas');
      [canvas.width, canvas.height] = [video.videoWidth, video.videoHeight];
      const context = canvas.getContext('2d');
      context.drawImage(video, 0, 0);
      row = [...context.getImageData(0, canvas.height >> 1, canvas.width, 1).data];
    };
    video.requestVideoFrameCallback(look);
    const ended = new Promise((done, fail) => {
      video.onended = done;
      video.onerror = () => fail(new Error(`the video failed: ${video.error?.code} ${video.error?.message}`));
    });
    await video.play();
    await ended;
    const quality = video.getVideoPlaybackQuality();
    return { width: video.videoWidth, height: video.videoHeight, duration: video.duration, row,
             decoded: quality.totalVideoFrames, soundBytes: video.webkitAudioDecodedByteCount };
  }, [file, at]);
}

const { browser, reason } = await launchBrowser();
if (!browser) {
  console.log(`SKIP: the video test needs Chromium: ${reason}`);
  process.exit(SKIPPED);
}
const server = await servePage(work);
let failures = 0;
try {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.goto(`${server.origin}/index.html`);
  for (const f of formats) {
    const errors = [];
    try {
      const got = await play(page, `${f.name}.mp4`, LOOK_AT);
      if (got.width !== f.width || got.height !== f.height) errors.push(`it is ${got.width} x ${got.height}`);
      if (Math.abs(got.duration - f.pictures / f.rate) > 0.002) errors.push(`it lasts ${got.duration} s for ${f.pictures} pictures`);
      if (got.decoded !== f.pictures) errors.push(`${got.decoded} pictures decoded of ${f.pictures}`);
      if (!(got.soundBytes > 0)) errors.push('no sound was decoded');
      if (!got.row) throw new Error(`no picture was presented at ${LOOK_AT} s`);
      const pixel = (x) => got.row.slice(4 * x, 4 * x + 3);
      const dark = (x) => Math.max(...pixel(x)) <= 24;
      if (f.name === 'upload') {
        const bars = [0, 120, 239, 1680, 1800, 1919];
        if (!bars.every(dark)) errors.push(`the bars are ${bars.map((x) => pixel(x).join(',')).join(' ')}`);
      }
      // The picture itself: the background's white behind the blobs, somewhere on the middle row.
      const light = [...Array(got.width).keys()].filter((x) => Math.min(...pixel(x)) > 200).length;
      if (light < got.width / 20) errors.push(`only ${light} light pixels on the middle row`);
    } catch (e) {
      errors.push(e.message);
    }
    if (problems.length) errors.push(...problems.splice(0));
    if (errors.length) {
      ++failures;
      console.log(`FAIL: the ${f.name} video in <video>\n  ${errors.join('\n  ')}`);
    } else {
      console.log(`ok: the ${f.name} video (${f.width} x ${f.height}, ${f.rate} a second) plays in <video>`);
    }
  }
} finally {
  await browser.close();
  server.stop();
  rmSync(work, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
