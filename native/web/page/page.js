// The page: shows the intro's first picture until Start (browsers allow sound
// only after a gesture), then runs the program on a fresh emulated PC (a new
// instance of the compiled module) for every run, plays its sound, shows its
// latest frame on the canvas and passes keys to the emulated keyboard; Stop
// presses ESC there, as a visitor at the keyboard would. A song the visitor
// chooses or drops is converted by the program's own converter, in the
// browser, and the intro starts again with it.
//
// Query parameters for tests: stop=HEX stops the emulation at the first frame
// whose tick is at or past HEX and leaves that frame on the canvas; fast runs
// without pacing (and without sound); record keeps every sample the page
// computed (window.introTest.recordedAudio).
'use strict';

const SAMPLE_RATE = 44100;
const EXIT_STOPPED = -1, EXIT_FAILED = -2;
const ESC_USAGE = 0x29;
const KEY_HOLD_MS = 100;  // the intro reads the keyboard once a frame
// Far more than a module the card can hold takes (1 MB of samples, 64 KB of
// patterns), even with 16-bit samples: larger files are not read at all.
const MAX_SONG_BYTES = 32 << 20;

const params = new URLSearchParams(location.search);
const stopTick = params.has('stop') ? parseInt(params.get('stop'), 16) >>> 0 : 0xFFFFFFFF;
const paced = !params.has('fast');
const recording = params.has('record');

const $ = (id) => document.getElementById(id);
const canvas = $('screen'), stage = $('stage');
// Opaque: the compositor need not blend it with the page.
const context = canvas.getContext('2d', { alpha: false });
const image = context.createImageData(320, 200);
const startButton = $('start'), stopButton = $('stop'), ourSongButton = $('our-song');
const aspectBox = $('aspect'), songFile = $('song-file');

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

// --- The program, compiled once; every run gets a new instance, so the
// emulated PC starts afresh as after a reset.
const compiled = fetch('intro.wasm')
  .then((response) => {
    if (!response.ok) throw new Error(`intro.wasm: HTTP ${response.status}`);
    return response.arrayBuffer();
  })
  .then((bytes) => WebAssembly.compile(bytes));

// Bytes up to the first 0 at `at` in a program's memory; titles are 8-bit text.
const latin1 = new TextDecoder('latin1');
function cString(program, at) {
  const heap = program.HEAPU8;
  let end = at;
  while (heap[end]) ++end;
  return latin1.decode(heap.subarray(at, end));
}

// Calls program[name](address, length) with `bytes` in the program's memory.
function withBytes(program, bytes, name) {
  const at = program._malloc(bytes.length);
  program.HEAPU8.set(bytes, at);
  try {
    return program[name](at, bytes.length);
  } finally {
    program._free(at);
  }
}

// The embedded song, or one the visitor gave: its module image, file name
// and what the label under the picture says.
const OUR_SONG = { image: null, file: null, title: '', seconds: 0 };
let song = OUR_SONG;

class Run {
  constructor(forSong) {
    this.program = null;
    this.output = null;
    this.waiting = [];      // sound computed before the output opened, to play first
    this.silentSince = null;  // no output: the wall clock paces from then
    this.played = 0;
    this.playedAt = 0;
    this.sleeper = null;
    this.recorded = [];
    this.abandoned = false;
    // A zero wait's turn: a message to ourselves.
    this.turn = new MessageChannel();
    this.turn.port1.onmessage = () => this.resume();
    this.ready = createIntro({
      instantiateWasm: (imports, receive) => {
        compiled.then((module) => WebAssembly.instantiate(module, imports).then((i) => receive(i, module)))
          .catch((e) => this.reportFailure(`cannot load the program: ${e.message || e}`));
        return {};
      },
      handAudio: (samples, play) => this.handAudio(samples, play),
      framesPlayed: () => this.framesPlayed(),
      waitForPage: (milliseconds, wake) => this.waitForPage(milliseconds, wake),
      waitForStart: (wake) => this.waitForStart(wake),
      restartClockAt: (frames) => this.restartClockAt(frames),
      reportFailure: (message) => this.reportFailure(message),
    }).then((program) => {
      this.program = program;
      if (forSong.image) withBytes(program, forSong.image, '_web_use_module');
      return this;
    });
  }

  // Runs the program's start-up, in silence up to its first frame, where it
  // waits for play(). Resolves then, or when the run ends before it.
  startUp() {
    this.startedUp ??= this.ready.then(() => new Promise((resolve) => {
      this.atFirstFrame = resolve;
      this.finished = this.program.ccall('web_run', 'number', ['number', 'boolean'], [stopTick, paced], { async: true });
      this.finished.then(resolve, resolve);
    }));
    return this.startedUp;
  }

  // --- What the program calls (native/web/web_main.cpp).
  waitForStart(wake) {
    this.go = wake;
    this.atFirstFrame();
  }

  // The emulation fell behind (a hidden tab): the wall clock goes on from
  // where it has got. The sound output's clock never runs ahead.
  restartClockAt(frames) {
    if (this.silentSince !== null) this.silentSince = performance.now() - frames * 1000 / SAMPLE_RATE;
  }

  handAudio(samples, play) {
    if (!samples.length) return;
    const chunk = samples.slice();
    if (recording) this.recorded.push(chunk.slice());
    if (!play) return;
    if (this.output) this.output.port.postMessage({ samples: chunk }, [chunk.buffer]);
    else if (this.silentSince === null) this.waiting.push(chunk);
  }

  // Between the output's reports the clock runs on at the sample rate, at
  // most to the next report.
  framesPlayed() {
    if (this.silentSince !== null) return Math.floor((performance.now() - this.silentSince) * SAMPLE_RATE / 1000);
    if (!this.playedAt) return this.played;
    return this.played + Math.min(512, Math.floor((performance.now() - this.playedAt) * SAMPLE_RATE / 1000));
  }

  // The program waits for a timer, or for the output's first report past the
  // wait's end: browsers slow timers down in a hidden tab, but not messages,
  // so the sound plays on there. A zero wait still gives the browser its
  // turn: a message to ourselves runs after pending events without the
  // clamping of nested timers.
  waitForPage(milliseconds, wake) {
    if (this.abandoned) return;  // never woken: the instance is dropped
    this.sleeper = { wake, until: performance.now() + milliseconds, timer: null };
    if (milliseconds > 0) this.sleeper.timer = setTimeout(() => this.resume(), milliseconds);
    else this.turn.port2.postMessage(0);
  }

  resume() {
    if (!this.sleeper) return;  // woken already by the other way
    const { wake, timer } = this.sleeper;
    clearTimeout(timer);
    this.sleeper = null;
    wake();
  }

  reportFailure(message) {
    console.error(`intro: ${message}`);
    setStatus(`The intro failed: ${message}`);
    stats.state = 'failed';
  }

  // The sound output's count of frames played is the clock that paces the
  // program; without one, the wall clock is.
  listen(node) {
    if (!node) {
      this.silentSince = performance.now();
      this.waiting = [];
      return;
    }
    this.output = node;
    for (const chunk of this.waiting) node.port.postMessage({ samples: chunk }, [chunk.buffer]);
    this.waiting = [];
    node.port.onmessage = ({ data }) => {
      this.played = data.played;
      this.playedAt = performance.now();
      stats.underruns = data.underruns;
      if (this.sleeper && this.playedAt >= this.sleeper.until) this.resume();
    };
  }

  // The run is left where it is, its sound silenced: a new one takes over.
  abandon() {
    this.abandoned = true;
    if (this.sleeper) clearTimeout(this.sleeper.timer);
    this.sleeper = null;
    this.turn.port1.close();
    if (this.output) {
      this.output.port.onmessage = null;
      this.output.disconnect();
    }
  }

  drawLatest() {
    const rgba = this.program._web_take_picture();
    if (!rgba) return;
    image.data.set(this.program.HEAPU8.subarray(rgba, rgba + image.data.length));
    context.putImageData(image, 0, 0);
    window.introTest.shownTick = this.program._web_picture_tick();
    if (++stats.picturesDrawn === 1) stats.firstPictureMs = performance.now() - stats.startedAt;
  }
}

// --- Sound. Pages served over plain http from another host than localhost
// get no AudioWorklet: the intro then runs silent on the wall clock, as it
// does when no audio device opens. One audio context serves every run, each
// with an output node of its own.
let audio = null;

function openOutput() {
  if (!paced || !window.AudioWorkletNode) return Promise.resolve(null);
  audio ??= (async () => {
    const audioContext = new AudioContext({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
    await audioContext.audioWorklet.addModule('audio-output.js');
    return audioContext;
  })();
  return audio.then(async (audioContext) => {
    const node = new AudioWorkletNode(audioContext, 'intro-output', { numberOfInputs: 0, outputChannelCount: [2] });
    node.connect(audioContext.destination);
    await audioContext.resume();
    return node;
  }).catch(() => null);  // no audio device: silent, as without a worklet
}

// --- Runs. `next` is made ahead, so that Start shows the first frame soon.
let current = null, next = null;

function prepareNext() {
  const run = new Run(song);
  next = run;
  run.startUp().catch((e) => run.reportFailure(`cannot load the program: ${e.message || e}`));
}

function showPictures(run) {
  if (run !== current || run.abandoned) return;
  run.drawLatest();
  if (stats.state === 'running') requestAnimationFrame(() => showPictures(run));
}

async function play(run) {
  if (current && stats.state === 'running') current.abandon();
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
  setTimeout(() => run.program._web_key(ESC_USAGE, false), KEY_HOLD_MS);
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

// --- Songs.
function minutes(seconds) {
  const s = Math.round(seconds);
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

function showSong() {
  const title = song.title || song.file || 'untitled';
  const whose = song === OUR_SONG ? 'Our song' : `Your song (${song.file})`;
  $('song').textContent = `${whose}: “${title}”, ${minutes(song.seconds)}`;
  ourSongButton.disabled = song === OUR_SONG;
}

function label(forSong, program) {
  forSong.title = cString(program, program._web_song_title());
  forSong.seconds = program._web_song_seconds();
}

function showMessages(lines) {
  const list = $('messages');
  list.replaceChildren(...lines.map(([text, kind]) => {
    const item = document.createElement('li');
    item.textContent = text;
    if (kind) item.className = kind;
    return item;
  }));
}

// The intro goes on with `chosen` at once if it has been started (the page
// may play sound then); before the first Start, Start plays it.
function switchTo(chosen, run) {
  song = chosen;
  showSong();
  next = run ?? new Run(chosen);
  next.startUp().catch((e) => next.reportFailure(e.message || String(e)));
  if (stats.runs > 0) startNow(next);
}

async function takeFile(file) {
  const keeps = stats.runs > 0 ? 'The current song plays on.' : 'The song stays as it was.';
  if (file.size > MAX_SONG_BYTES) {
    showMessages([[`${file.name}: is ${file.size} bytes, larger than any song the card can hold`, 'refused'],
                  [keeps]]);
    return;
  }
  showMessages([[`Converting ${file.name}…`]]);
  const [bytes, run] = await Promise.all([file.arrayBuffer(), new Run(OUR_SONG).ready]);
  const program = run.program;
  const began = performance.now();
  const converted = withBytes(program, new Uint8Array(bytes), '_web_convert');
  stats.conversionMs = performance.now() - began;
  const lines = cString(program, program._web_conversion_messages()).split('\n').filter((l) => l)
    .map((l) => [`${file.name}: ${l}`, l.startsWith('warning: ') ? 'warning' : 'refused']);
  if (!converted) {
    showMessages([...lines, [`${file.name} cannot be played. ${keeps}`]]);
    return;
  }
  const at = program._web_conversion_image();
  const chosen = { image: program.HEAPU8.slice(at, at + program._web_conversion_length()), file: file.name };
  withBytes(program, chosen.image, '_web_use_module');
  label(chosen, program);
  showMessages(lines);
  switchTo(chosen, run);
}

function onFile(file) {
  takeFile(file).catch((e) => showMessages([[`${file.name}: cannot be read: ${e.message || e}`, 'refused']]));
}

songFile.addEventListener('change', () => {
  if (songFile.files.length) onFile(songFile.files[0]);
  songFile.value = '';  // the same file again is a new choice
});
ourSongButton.addEventListener('click', () => {
  showMessages([]);
  switchTo(OUR_SONG, null);
});

// A file dropped anywhere on the page.
let dragDepth = 0;
const carriesFiles = (event) => event.dataTransfer && [...event.dataTransfer.types].includes('Files');
document.addEventListener('dragenter', (e) => {
  if (!carriesFiles(e)) return;
  ++dragDepth;
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => {
  if (--dragDepth <= 0) {
    dragDepth = 0;
    document.body.classList.remove('dragging');
  }
});
document.addEventListener('dragover', (e) => {
  if (!carriesFiles(e)) return;
  e.preventDefault();
  e.dataTransfer.dropEffect = 'copy';
});
document.addEventListener('drop', (e) => {
  dragDepth = 0;
  document.body.classList.remove('dragging');
  if (!carriesFiles(e)) return;
  e.preventDefault();
  const file = e.dataTransfer.files[0];
  if (file) onFile(file);
});

// --- Loading: the first instance tells our song's label and is the first run.
prepareNext();
next.ready.then((run) => {
  label(OUR_SONG, run.program);
  showSong();
  stats.state = 'ready';
  startButton.disabled = false;
  setStatus('Press Start: the intro has sound.');
}, () => {});
