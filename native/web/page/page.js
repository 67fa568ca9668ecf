// The page: loads the program, starts it on the button (browsers allow sound
// only after a gesture), plays its sound, shows its latest frame on the
// canvas, passes keys to the emulated keyboard and says when the intro ends.
//
// Query parameters for tests: stop=HEX stops the emulation at the first frame
// whose tick is at or past HEX and leaves that frame on the canvas; fast runs
// without pacing (and without sound); record keeps every sample the page
// computed (window.introTest.recordedAudio).
'use strict';

const SAMPLE_RATE = 44100;
const EXIT_STOPPED = -1, EXIT_FAILED = -2;

const params = new URLSearchParams(location.search);
const stopTick = params.has('stop') ? parseInt(params.get('stop'), 16) >>> 0 : 0xFFFFFFFF;
const paced = !params.has('fast');
const recording = params.has('record');

const canvas = document.getElementById('screen');
const stage = document.getElementById('stage');
// Opaque: the compositor need not blend it with the page.
const context = canvas.getContext('2d', { alpha: false });
const image = context.createImageData(320, 200);
const statusLine = document.getElementById('status');
const startButton = document.getElementById('start');
const aspectBox = document.getElementById('aspect');

const stats = { state: 'loading', startedAt: null, firstPictureMs: null, picturesDrawn: 0, underruns: 0 };
const recorded = [];
window.introStats = stats;
window.introTest = {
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

// --- The canvas at an integer scale of 320 x 200, or of 320 x 240 for 4:3.
function fitCanvas() {
  const lines = aspectBox.checked ? 240 : 200;
  const full = document.fullscreenElement === stage;
  const room = full ? [innerWidth, innerHeight] : [innerWidth - 32, innerHeight - 120];
  const scale = Math.max(1, Math.floor(Math.min(room[0] / 320, room[1] / lines)));
  canvas.style.width = `${320 * scale}px`;
  canvas.style.height = `${lines * scale}px`;
}
addEventListener('resize', fitCanvas);
document.addEventListener('fullscreenchange', fitCanvas);
aspectBox.addEventListener('change', fitCanvas);
// In fullscreen the keyboard lock lets ESC reach the intro (holding it
// leaves fullscreen) where the browser offers it.
document.getElementById('fullscreen').addEventListener('click', () => {
  stage.requestFullscreen().then(() => navigator.keyboard?.lock?.(['Escape'])).catch(() => {});
});
fitCanvas();

let program = null;

function drawLatest() {
  const rgba = program._web_take_picture();
  if (!rgba) return;
  image.data.set(program.HEAPU8.subarray(rgba, rgba + image.data.length));
  context.putImageData(image, 0, 0);
  window.introTest.shownTick = program._web_picture_tick();
  if (++stats.picturesDrawn === 1) stats.firstPictureMs = performance.now() - stats.startedAt;
}

function showPictures() {
  drawLatest();
  if (stats.state === 'running') requestAnimationFrame(showPictures);
}

// --- Sound. Its output's count of frames played is the clock that paces
// the program. Pages served over plain http from another host than localhost
// get no AudioWorklet: the intro then runs silent on the wall clock, as it
// does when no audio device opens.
let output = null;
let played = 0, playedAt = 0;

async function openOutput() {
  if (!paced || !window.AudioWorkletNode) return null;
  try {
    return await openWorklet();
  } catch {
    return null;  // no audio device: silent, as without a worklet
  }
}

async function openWorklet() {
  const audio = new AudioContext({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
  await audio.audioWorklet.addModule('audio-output.js');
  const node = new AudioWorkletNode(audio, 'intro-output', { numberOfInputs: 0, outputChannelCount: [2] });
  node.connect(audio.destination);
  node.port.onmessage = ({ data }) => {
    played = data.played;
    playedAt = performance.now();
    stats.underruns = data.underruns;
    if (sleeper && playedAt >= sleeper.until) resume();
  };
  await audio.resume();
  return node;
}

// --- What the program calls (native/web/web_main.cpp).
function handAudio(samples, play) {
  if (!samples.length) return;
  const chunk = samples.slice();
  if (recording) recorded.push(chunk.slice());
  if (output && play) output.port.postMessage({ samples: chunk }, [chunk.buffer]);
}

// Between the output's reports the clock runs on at the sample rate, at most
// to the next report.
function framesPlayed() {
  if (!playedAt) return played;
  return played + Math.min(512, Math.floor((performance.now() - playedAt) * SAMPLE_RATE / 1000));
}

// The program waits for a timer, or for the output's first report past the
// wait's end: browsers slow timers down in a hidden tab, but not messages, so
// the sound plays on there. A zero wait still gives the browser its turn: a
// message to ourselves runs after pending events without the clamping of
// nested timers.
const turn = new MessageChannel();
let sleeper = null;
function resume() {
  if (!sleeper) return;  // woken already by the other way
  const { wake, timer } = sleeper;
  clearTimeout(timer);
  sleeper = null;
  wake();
}
turn.port1.onmessage = resume;
function waitForPage(milliseconds, wake) {
  sleeper = { wake, until: performance.now() + milliseconds, timer: null };
  if (milliseconds > 0) sleeper.timer = setTimeout(resume, milliseconds);
  else turn.port2.postMessage(0);
}

function reportFailure(message) {
  console.error(`intro: ${message}`);
  setStatus(`The intro failed: ${message}`);
}

// --- Keys: the browser's key names to USB HID usages, which the program's
// side turns into the keyboard's scan codes.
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

function onKey(event, pressed) {
  const usage = USAGES[event.code];
  if (stats.state !== 'running' || usage === undefined || event.repeat) return;
  // The page does not scroll or move focus while the intro has the keys; the
  // browser's own shortcuts (function keys, with Ctrl, Alt or Meta) still work.
  if (!/^F\d/.test(event.code) && !event.ctrlKey && !event.altKey && !event.metaKey) event.preventDefault();
  program._web_key(usage, pressed);
}
document.addEventListener('keydown', (e) => onKey(e, true));
document.addEventListener('keyup', (e) => onKey(e, false));

// --- Start and end.
async function start() {
  startButton.disabled = true;
  stats.startedAt = performance.now();
  output = await openOutput();
  stats.state = 'running';
  setStatus(output || !paced ? 'Playing. ESC ends the intro.'
                             : 'Playing without sound (the browser gave the page no audio output; it needs https or localhost). ESC ends the intro.');
  requestAnimationFrame(showPictures);
  const code = await program.ccall('web_run', 'number', ['number', 'boolean', 'boolean'],
                                   [stopTick, output !== null, paced], { async: true });
  if (output) output.port.postMessage({ end: true });
  drawLatest();
  if (code === EXIT_STOPPED) {
    stats.state = 'stopped';
    setStatus(`Stopped at tick ${window.introTest.shownTick.toString(16).toUpperCase()}h.`);
  } else if (code === EXIT_FAILED) {
    stats.state = 'failed';
  } else {
    stats.state = 'ended';
    setStatus('The intro has ended.');
  }
  // The program runs once per load of the page, as once per start under DOS.
  startButton.textContent = 'Again';
  startButton.onclick = () => location.reload();
  startButton.disabled = false;
}

createIntro({ handAudio, framesPlayed, waitForPage, reportFailure }).then((instance) => {
  program = instance;
  stats.state = 'ready';
  startButton.disabled = false;
  setStatus('Press Start (the intro has sound).');
  startButton.onclick = () => start().catch((e) => reportFailure(e.message));
}, (e) => reportFailure(`cannot load the program: ${e}`));
