// What the page is compared with: intro-render's frames (8-bit RGB or palette PNG) and
// its WAV of the card's mix.
import { readFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';

// The pixels of an 8-bit RGB or palette, non-interlaced PNG as RGBA (alpha 255).
export function readRgbPng(path) {
  const file = readFileSync(path);
  let width = 0, height = 0, channels = 3, palette = null;
  const data = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 3) || body[12] !== 0) {
        throw new Error(`${path}: not an 8-bit RGB or palette PNG`);
      }
      channels = body[9] === 3 ? 1 : 3;
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = channels * width;
  const rgb = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? rgb[y * stride + x - channels] : 0;
      const up = y > 0 ? rgb[(y - 1) * stride + x] : 0;
      const upLeft = x >= channels && y > 0 ? rgb[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      rgb[y * stride + x] = (line[x] + predicted) & 0xFF;
    }
  }
  const rgba = Buffer.alloc(4 * width * height);
  for (let k = 0; k < width * height; ++k) {
    if (channels === 1) palette.copy(rgba, 4 * k, 3 * rgb[k], 3 * rgb[k] + 3);
    else rgb.copy(rgba, 4 * k, 3 * k, 3 * k + 3);
    rgba[4 * k + 3] = 0xFF;
  }
  return { width, height, rgba };
}

// The samples of a 16-bit PCM WAV (interleaved, as stored).
export function readWavSamples(path) {
  const file = readFileSync(path);
  for (let at = 12; at + 8 <= file.length;) {
    const length = file.readUInt32LE(at + 4);
    if (file.toString('latin1', at, at + 4) === 'data') {
      const body = file.subarray(at + 8, at + 8 + length);
      return new Int16Array(body.buffer.slice(body.byteOffset, body.byteOffset + body.length));
    }
    at += 8 + length + (length & 1);
  }
  throw new Error(`${path}: no data chunk`);
}
