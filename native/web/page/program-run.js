// One run of the program: a new instance of the compiled module (a freshly
// started emulated PC), the clock that paces it (its sound output's, or the
// wall clock without one) and what the program calls on the page's side
// (native/web/web_main.cpp).
//
// Query parameters for tests: stop=HEX stops the emulation at the first frame
// whose tick is at or past HEX and leaves that frame on the canvas; fast runs
// without pacing (and without sound); record keeps every sample the page
// computed (window.introTest.recordedAudio).
'use strict';

const SAMPLE_RATE = 44100;
const params = new URLSearchParams(location.search);
const stopTick = params.has('stop') ? parseInt(params.get('stop'), 16) >>> 0 : 0xFFFFFFFF;
const paced = !params.has('fast');
const recording = params.has('record');

// --- The program, compiled once; every run gets a new instance, so the
// emulated PC starts afresh as after a reset.
const compiled = fetch('intro.wasm')
  .then((response) => {
    if (!response.ok) throw new Error(`intro.wasm: HTTP ${response.status}`);
    return response.arrayBuffer();
  })
  .then((bytes) => WebAssembly.compile(bytes));

// A release's page names its content (its INTRO.EXE) in a meta tag; ours
// has none and shows the content built in. A release made in the page
// (make-own.js) plays its own INTRO.EXE, the song's `content`.
const contentName = document.querySelector('meta[name="intro-content"]')?.content;
const content = contentName ? fetch(contentName)
  .then((response) => {
    if (!response.ok) throw new Error(`${contentName}: HTTP ${response.status}`);
    return response.arrayBuffer();
  })
  .then((bytes) => new Uint8Array(bytes)) : Promise.resolve(null);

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

class Run {
  constructor(forSong) {
    this.program = null;
    this.output = null;
    this.waiting = [];        // sound computed before the output opened, to play first
    this.silentSince = null;  // no output: the wall clock paces from then
    this.played = 0;
    this.playedAt = 0;
    this.sleeper = null;
    this.recorded = [];
    this.abandoned = false;
    this.released = false;
    // A zero wait's turn: a message to ourselves.
    this.turn = new MessageChannel();
    this.turn.port1.onmessage = () => this.resume();
    // An instance that cannot be made (no memory left for it) fails the run
    // rather than leaving it waiting (loaded()).
    let loadFailed;
    this.failed = new Promise((_, reject) => { loadFailed = reject; });
    this.failed.catch(() => {});  // handled where loaded() is awaited
    this.ready = createIntro({
      instantiateWasm: (imports, receive) => {
        compiled.then((module) => WebAssembly.instantiate(module, imports).then((i) => receive(i, module)))
          .catch((e) => loadFailed(new Error(`cannot load the program: ${e.message || e}`)));
        return {};
      },
      handAudio: (samples, play) => this.handAudio(samples, play),
      framesPlayed: () => this.framesPlayed(),
      waitForPage: (milliseconds, wake) => this.waitForPage(milliseconds, wake),
      waitForStart: (wake) => this.waitForStart(wake),
      restartClockAt: (frames) => this.restartClockAt(frames),
      reportFailure: (message) => this.reportFailure(message),
    }).then((program) => (forSong.content ? Promise.resolve(forSong.content) : content).then((bytes) => {
      this.program = program;
      if (bytes && !withBytes(program, bytes, '_web_use_content')) {
        this.reportFailure(`${forSong.content ? forSong.file : contentName}: ` +
                           cString(program, program._web_conversion_messages()));
      }
      if (forSong.image) withBytes(program, forSong.image, '_web_use_module');
      return this;
    }, (e) => {
      this.reportFailure(`${contentName}: ${e.message || e}`);
      throw e;
    }));
  }

  // The run once its instance is made, or its failure to make one.
  loaded() {
    return Promise.race([this.ready, this.failed]);
  }

  // Runs the program's start-up, in silence up to its first frame, where it
  // waits for play(). Resolves then, or when the run ends before it.
  startUp() {
    this.startedUp ??= this.loaded().then(() => new Promise((resolve) => {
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
      this.output.port.postMessage({ release: true });
      this.output.disconnect();
    }
  }

  // The run is done with (refused, superseded, or followed by another): it
  // lets go of all it holds, so that the instance and its memory (grown by
  // a conversion, perhaps to a gigabyte) go with the next collection. An
  // open message port with a handler, a pending timer or a live sound
  // output would each keep the whole instance reachable.
  release() {
    if (this.released) return;
    this.abandon();
    this.released = true;
    this.turn.port2.close();
    this.turn = null;
    this.program = null;
    this.output = null;
    this.waiting = [];
    this.recorded = [];
    this.go = null;
    this.atFirstFrame = null;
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
