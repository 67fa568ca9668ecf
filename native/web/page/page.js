// The page: loads the program, starts it on the button (browsers allow sound
// only after a gesture), shows its frames on the canvas in step with the
// sound, passes keys to the emulated keyboard and says when the intro ends.
//
// Query parameters for tests: stop=HEX stops the emulation at the first frame
// whose tick is at or past HEX and leaves that frame on the canvas; record
// keeps every sample the page computed (window.introTest.recordedAudio).
'use strict';

const SAMPLE_RATE = 44100;
const AHEAD_FRAMES = 3072;  // sound queued ahead of the output (about 70 ms)
const MAX_QUEUED_PICTURES = 16;
const EXIT_STOPPED = -1, EXIT_FAILED = -2;

const params = new URLSearchParams(location.search);
const stopTick = params.has('stop') ? parseInt(params.get('stop'), 16) : 0xFFFFFFFF;
const recording = params.has('record');

const canvas = document.getElementById('screen');
const stage = document.getElementById('stage');
const context = canvas.getContext('2d');
const image = context.createImageData(320, 200);
const pixels = new Uint32Array(image.data.buffer);
const statusLine = document.getElementById('status');
const startButton = document.getElementById('start');
const aspectBox = document.getElementById('aspect');

const stats = { firstFrameMs: null, picturesDrawn: 0, underruns: 0, state: 'loading' };
const recorded = [];
window.introStats = stats;
window.introTest = {
  get state() { return stats.state; },
  shownTick: null,
  // The first `frames` stereo sample frames the page computed, as base64 of
  // little-endian 16-bit samples.
  recordedAudio(frames) {
    const all = new Int16Array(recorded.reduce((n, c) => n + c.length, 0));
    let at = 0;
    for (const c of recorded) { all.set(c, at); at += c.length; }
    const bytes = new Uint8Array(all.buffer, 0, Math.min(all.length, 2 * frames) * 2);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  },
};

function setStatus(text) { statusLine.textContent = text; }

// --- Picture: the screen's palette indices through the DAC, 6-bit components
// widened as (v << 2) | (v >> 4).
const colours = new Uint32Array(256);
function draw(picture) {
  const dac = picture.dac;
  for (let i = 0; i < 256; ++i) {
    const wide = (v) => (v << 2) | (v >> 4);
    colours[i] = 0xFF000000 | wide(dac[3 * i + 2]) << 16 | wide(dac[3 * i + 1]) << 8 | wide(dac[3 * i]);
  }
  const screen = picture.screen;
  for (let k = 0; k < screen.length; ++k) pixels[k] = colours[screen[k]];
  context.putImageData(image, 0, 0);
  window.introTest.shownTick = picture.tick;
  ++stats.picturesDrawn;
  if (stats.firstFrameMs === null) stats.firstFrameMs = performance.now() - stats.startedAt;
}

function fitCanvas() {
  const wide = aspectBox.checked ? 240 : 200;  // 4:3 stretches the 200 lines to 240
  const full = document.fullscreenElement === stage;
  const room = full ? [innerWidth, innerHeight] : [innerWidth - 32, innerHeight - 120];
  const scale = Math.max(1, Math.floor(Math.min(room[0] / 320, room[1] / wide)));
  canvas.style.width = `${320 * scale}px`;
  canvas.style.height = `${wide * scale}px`;
}
addEventListener('resize', fitCanvas);
document.addEventListener('fullscreenchange', fitCanvas);
aspectBox.addEventListener('change', fitCanvas);
document.getElementById('fullscreen').addEventListener('click', () => stage.requestFullscreen());
fitCanvas();

// --- Sound and the clock. Without an AudioWorklet (pages served over plain
// http from another host than localhost) the intro runs silent on the page's
// own clock.
let output = null;
let played = 0, playedAt = 0, startedAt = 0;
let produced = 0;  // sample frames computed so far
let pendingWake = null;
let drained = false;

function clock() {
  if (!output) return (performance.now() - startedAt) * SAMPLE_RATE / 1000;
  return played;
}

async function openOutput() {
  const audio = new AudioContext({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
  if (!audio.audioWorklet) return null;
  await audio.audioWorklet.addModule('audio-output.js');
  const node = new AudioWorkletNode(audio, 'intro-output', { numberOfInputs: 0, outputChannelCount: [2] });
  node.connect(audio.destination);
  node.port.onmessage = ({ data }) => {
    played = data.played;
    playedAt = performance.now();
    stats.underruns = data.underruns;
    drained = drained || data.drained;
    wakeIfRoom();
  };
  await audio.resume();
  return node;
}

function wakeIfRoom() {
  if (pendingWake && produced - clock() < AHEAD_FRAMES) {
    const wake = pendingWake;
    pendingWake = null;
    wake();
  }
}

// --- The program's side of the hand-off (native/web/web_main.cpp).
const pictures = [];
let lastPicture = null;

function showFrame(screen, dac, tick, samples) {
  if (samples.length) {
    const chunk = samples.slice();
    produced += chunk.length / 2;
    if (recording) recorded.push(chunk.slice());
    if (output) output.port.postMessage({ samples: chunk }, [chunk.buffer]);
  }
  lastPicture = { screen: screen.slice(), dac: dac.slice(), tick, at: produced };
  pictures.push(lastPicture);
  if (pictures.length > MAX_QUEUED_PICTURES) pictures.shift();
}

function waitForPage(wake) {
  pendingWake = wake;
  // Resumed later (by the output's report or the next animation frame when
  // the sound is queued far enough ahead), never inside the unwinding itself.
  Promise.resolve().then(wakeIfRoom);
}

function reportFailure(message) {
  console.error(`intro: ${message}`);
  setStatus(`The intro failed: ${message}`);
}

// Pictures are shown when the sound computed with them is being played.
function showDue() {
  let due = null;
  while (pictures.length && pictures[0].at <= clock()) due = pictures.shift();
  if (due) draw(due);
  wakeIfRoom();
  if (stats.state === 'running' || pictures.length) requestAnimationFrame(showDue);
}

// --- Keys: the browser's key names to USB HID usages; web_key turns them
// into the keyboard's scan codes.
const USAGES = {
  Enter: 0x28, Escape: 0x29, Backspace: 0x2A, Tab: 0x2B, Space: 0x2C, Minus: 0x2D, Equal: 0x2E,
  BracketLeft: 0x2F, BracketRight: 0x30, Backslash: 0x31, Semicolon: 0x33, Quote: 0x34, Backquote: 0x35,
  Comma: 0x36, Period: 0x37, Slash: 0x38, CapsLock: 0x39, Insert: 0x49, Home: 0x4A, PageUp: 0x4B,
  Delete: 0x4C, End: 0x4D, PageDown: 0x4E, ArrowRight: 0x4F, ArrowLeft: 0x50, ArrowDown: 0x51, ArrowUp: 0x52,
  ControlLeft: 0xE0, ShiftLeft: 0xE1, AltLeft: 0xE2, ControlRight: 0xE4, ShiftRight: 0xE5, AltRight: 0xE6,
};
for (let i = 0; i < 26; ++i) USAGES[`Key${String.fromCharCode(65 + i)}`] = 0x04 + i;
for (let i = 1; i <= 9; ++i) USAGES[`Digit${i}`] = 0x1D + i;
USAGES.Digit0 = 0x27;
for (let i = 1; i <= 12; ++i) USAGES[`F${i}`] = 0x39 + i;

let program = null;
function onKey(event, pressed) {
  const usage = USAGES[event.code];
  if (stats.state !== 'running' || usage === undefined || event.repeat) return;
  event.preventDefault();
  program._web_key(usage, pressed ? 1 : 0);
}
document.addEventListener('keydown', (e) => onKey(e, true));
document.addEventListener('keyup', (e) => onKey(e, false));

// --- Start and end.
async function start() {
  startButton.disabled = true;
  stats.startedAt = performance.now();
  output = await openOutput();
  startedAt = performance.now();
  stats.state = 'running';
  setStatus(output ? 'Playing. ESC ends the intro.' : 'Playing without sound (the page needs https or localhost for it). ESC ends the intro.');
  canvas.focus();
  requestAnimationFrame(showDue);
  const code = await program.ccall('web_run', 'number', ['number'], [stopTick >>> 0], { async: true });
  if (output) output.port.postMessage({ end: true });
  if (code === EXIT_STOPPED) {
    pictures.length = 0;
    draw(lastPicture);
    stats.state = 'stopped';
    setStatus(`Stopped at tick ${lastPicture.tick.toString(16).toUpperCase()}h.`);
  } else if (code === EXIT_FAILED) {
    stats.state = 'failed';
  } else {
    stats.state = 'ended';
    setStatus('The intro has ended.');
  }
}

createIntro({ showFrame, waitForPage, reportFailure }).then((instance) => {
  program = instance;
  stats.state = 'ready';
  startButton.disabled = false;
  setStatus('Press Start (the intro has sound).');
  startButton.addEventListener('click', () => start().catch((e) => reportFailure(e.message)));
}, (e) => reportFailure(`cannot load the program: ${e}`));
