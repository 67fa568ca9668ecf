// The page's sound output (an AudioWorklet): plays the chunks of interleaved
// 16-bit stereo samples the page posts and reports how many sample frames it
// has played, which is the clock the page paces the emulated PC by.
const REPORT_EVERY_QUANTA = 4;

class IntroOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];
    this.offset = 0;  // sample frames of chunks[0] already played
    this.played = 0;
    this.underruns = 0;
    this.started = false;  // a quantum with too few samples counts once sound has begun...
    this.ended = false;    // ...and until the page says no more will come
    this.quanta = 0;
    this.released = false;  // the page is done with this output: it stops processing
    this.port.onmessage = ({ data }) => {
      if (data.samples) {
        this.chunks.push(data.samples);
        this.started = true;
      }
      if (data.end) this.ended = true;
      if (data.release) {
        this.released = true;
        this.chunks = [];
        this.port.onmessage = null;
      }
    };
  }

  process(inputs, outputs) {
    if (this.released) return false;
    const [left, right] = outputs[0];
    let i = 0;
    while (i < left.length && this.chunks.length) {
      const chunk = this.chunks[0];
      const frames = Math.min(left.length - i, chunk.length / 2 - this.offset);
      for (let k = 0; k < frames; ++k, ++i) {
        left[i] = chunk[2 * (this.offset + k)] / 32768;
        right[i] = chunk[2 * (this.offset + k) + 1] / 32768;
      }
      this.offset += frames;
      if (this.offset * 2 === chunk.length) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    const short = i < left.length;
    left.fill(0, i);
    right.fill(0, i);
    if (short && this.started && !this.ended) ++this.underruns;
    this.played += i;
    if (++this.quanta % REPORT_EVERY_QUANTA === 0 || short) {
      this.port.postMessage({ played: this.played, underruns: this.underruns, drained: this.ended && short });
    }
    return true;
  }
}

registerProcessor('intro-output', IntroOutput);
