// The page: shows the intro's first picture until Start (browsers allow sound
// only after a gesture), then runs the program on a fresh emulated PC for
// every run (program-run.js), shows its latest frame on the canvas and passes
// keys to the emulated keyboard; Stop presses ESC there, as a visitor at the
// keyboard would. Songs the visitor gives are song-choice.js's.
'use strict';

const EXIT_STOPPED = -1, EXIT_FAILED = -2;
const ESC_USAGE = 0x29;
const KEY_HOLD_MS = 100;  // the intro reads the keyboard once a frame

const $ = (id) => document.getElementById(id);
const canvas = $('screen'), stage = $('stage');
// Opaque: the compositor need not blend it with the page.
const context = canvas.getContext('2d', { alpha: false });
const image = context.createImageData(320, 200);
const startButton = $('start'), stopButton = $('stop'), aspectBox = $('aspect');

const stats = { state: 'loading', startedAt: null, firstPictureMs: null, picturesDrawn: 0, underruns: 0,
                runs: 0, conversionMs: null };
window.introStats = stats;
window.introTest = {
  shownTick: null,
  // The first `frames` stereo sample frames the current run computed, as
  // base64 of little-endian 16-bit samples.
  recordedAudio(frames) {
    const chunks = current ? current.recorded : [];
    const all = new Int16Array(chunks.reduce((n, c) => n + c.length, 0));
    let at = 0;
    for (const c of chunks) { all.set(c, at); at += c.length; }
    const bytes = new Uint8Array(all.buffer, 0, Math.min(all.length, 2 * frames) * 2);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  },
};

// The embedded song, or one the visitor gave: its module image, file name
// and what the label under the picture says.
const OUR_SONG = { image: null, file: null, title: '', seconds: 0 };
let song = OUR_SONG;

function setStatus(text) { $('status').textContent = text; }

// --- The canvas at an integer scale of 320 x 200, or of 320 x 240 for 4:3,
// leaving room for the text and controls around it.
const ROOM_AROUND = 300;
function fitCanvas() {
  const lines = aspectBox.checked ? 240 : 200;
  const full = document.fullscreenElement === stage;
  const width = document.documentElement.clientWidth;
  const room = full ? [innerWidth, innerHeight] : [width - 32, innerHeight - ROOM_AROUND];
  const scale = Math.max(1, Math.floor(Math.min(room[0] / 320, room[1] / lines)));
  canvas.style.width = `${320 * scale}px`;
  canvas.style.height = `${lines * scale}px`;
}
addEventListener('resize', fitCanvas);
document.addEventListener('fullscreenchange', fitCanvas);
aspectBox.addEventListener('change', fitCanvas);
// In fullscreen the keyboard lock lets ESC reach the intro (holding it
// leaves fullscreen) where the browser offers it.
$('fullscreen').addEventListener('click', () => {
  stage.requestFullscreen().then(() => navigator.keyboard?.lock?.(['Escape'])).catch(() => {});
});
fitCanvas();

// The intro's first picture (made by intro-render when the page was built)
// until a run draws its own.
const poster = new Image();
poster.onload = () => { if (stats.picturesDrawn === 0 && stats.runs === 0) context.drawImage(poster, 0, 0); };
poster.src = 'poster.png';

// --- Runs. `next` is made ahead, so that Start shows the first frame soon.
let current = null, next = null;

// `run` (made ahead, or null) becomes the next run; the one it replaces is
// let go.
function replaceNext(run) {
  if (next && next !== run && next !== current) next.release();
  next = run;
}

function prepareNext() {
  const run = new Run(song);
  replaceNext(run);
  run.startUp().catch((e) => run.reportFailure(e.message || String(e)));
}

function showPictures(run) {
  if (run !== current || run.abandoned) return;
  run.drawLatest();
  if (stats.state === 'running') requestAnimationFrame(() => showPictures(run));
}

async function play(run) {
  // The run before (playing, ended or stopped) is let go with all it holds.
  if (current && current !== run) current.release();
  if (run === next) next = null;
  current = run;
  Object.assign(stats, { state: 'running', startedAt: performance.now(), firstPictureMs: null, picturesDrawn: 0,
                         underruns: 0, runs: stats.runs + 1 });
  // The keyboard's focus goes on to the control that takes over (a click
  // leaves the keys to the intro).
  const focused = startButton.matches(':focus-visible');
  startButton.disabled = true;
  stopButton.disabled = false;
  if (focused) stopButton.focus();
  // The output opens (at once: inside the visitor's gesture) while the
  // program starts up, which it does in silence.
  const output = openOutput();
  setStatus('Playing. Stop or ESC ends the intro.');
  output.then((node) => {
    if (run.abandoned) {
      node?.disconnect();
      return;
    }
    run.listen(node);
    if (!node && paced) {
      setStatus('Playing without sound (the browser gave the page no audio output; it needs https or localhost). ' +
                'Stop or ESC ends the intro.');
    }
  });
  await run.startUp();
  if (run.abandoned) return;
  requestAnimationFrame(() => showPictures(run));
  run.go?.();
  const code = await run.finished;
  if (run.abandoned) return;
  run.output?.port.postMessage({ end: true });
  run.drawLatest();
  const stopFocused = stopButton.matches(':focus-visible');
  stopButton.disabled = true;
  if (code === EXIT_STOPPED) {
    stats.state = 'stopped';
    setStatus(`Stopped at tick ${window.introTest.shownTick.toString(16).toUpperCase()}h.`);
  } else if (code === EXIT_FAILED) {
    stats.state = 'failed';
  } else {
    stats.state = 'ended';
    setStatus('The intro has ended. Again starts it afresh.');
  }
  startButton.textContent = 'Again';
  startButton.disabled = false;
  if (stopFocused) startButton.focus();
  prepareNext();
}

function startNow(run) {
  play(run).catch((e) => run.reportFailure(e.message || String(e)));
}

startButton.addEventListener('click', () => startNow(next ?? new Run(song)));

// Stop: ESC on the emulated keyboard, held as a hand holds it; the program
// ends itself.
stopButton.addEventListener('click', () => {
  const run = current;
  if (stats.state !== 'running' || !run?.program) return;
  run.program._web_key(ESC_USAGE, true);
  setTimeout(() => run.program?._web_key(ESC_USAGE, false), KEY_HOLD_MS);
});

// --- Keys: the browser's key names to USB HID usages, which the program's
// side turns into the keyboard's scan codes.
const USAGES = {
  Enter: 0x28, Escape: ESC_USAGE, Backspace: 0x2A, Tab: 0x2B, Space: 0x2C, Minus: 0x2D, Equal: 0x2E,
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
  if (stats.state !== 'running' || !current?.program || usage === undefined || event.repeat) return;
  // Tab and the keys that work the page's controls are the page's: Enter on
  // Stop is not also a key the intro sees (its release could hide the ESC
  // that Stop presses from the intro's read of the keyboard).
  const onControl = event.target instanceof Element && event.target.closest('button, input, label');
  if (event.code === 'Tab' || (onControl && ['Enter', 'Space'].includes(event.code))) return;
  // The page does not scroll while the intro has the keys; the browser's own
  // shortcuts (function keys, with Ctrl, Alt or Meta) still work.
  if (!/^F\d/.test(event.code) && !event.ctrlKey && !event.altKey && !event.metaKey) event.preventDefault();
  current.program._web_key(usage, pressed);
}
document.addEventListener('keydown', (e) => onKey(e, true));
document.addEventListener('keyup', (e) => onKey(e, false));

// --- Loading: the first instance tells our song's label and is the first run.
prepareNext();
next.loaded().then((run) => {
  label(OUR_SONG, run.program);
  showSong();
  stats.state = 'ready';
  startButton.disabled = false;
  setStatus('Press Start: the intro has sound.');
}, () => {});
