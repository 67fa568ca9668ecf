// A release's ZIP archive, made in the browser as make-intro makes its own:
// each file deflated (fflate's raw deflate at level 9, loaded with the kit),
// with its CRC-32 and the time it was made, and the archive's comment, which
// no ZIP library of the browser writes.
'use strict';

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (let i = 0; i < bytes.length; ++i) c = CRC_TABLE[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

// `entries`: [{ name, bytes: Uint8Array }], names in ASCII; `comment`: the
// archive's comment (bytes), which DOS unpackers show; `deflate`: bytes to
// their raw deflate stream. Returns the archive's bytes.
function releaseZip(entries, comment, deflate, when = new Date()) {
  const time = (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1);
  const date = ((Math.max(when.getFullYear(), 1980) - 1980) << 9) | ((when.getMonth() + 1) << 5) | when.getDate();
  const parts = [], central = [];
  let offset = 0;
  const header = (size, fill) => {
    const bytes = new Uint8Array(size);
    fill(new DataView(bytes.buffer));
    return bytes;
  };
  for (const { name, bytes: file } of entries) {
    const nameBytes = new TextEncoder().encode(name);
    const crc = crc32(file);
    const bytes = deflate(file);
    // The fields a local header and a central directory entry share, from
    // "version needed" on: version 2.0 (deflate), no flags, deflated.
    const common = (v, at) => {
      v.setUint16(at, 20, true);
      v.setUint16(at + 4, 8, true);
      v.setUint16(at + 6, time, true);
      v.setUint16(at + 8, date, true);
      v.setUint32(at + 10, crc, true);
      v.setUint32(at + 14, bytes.length, true);
      v.setUint32(at + 18, file.length, true);
      v.setUint16(at + 22, nameBytes.length, true);
    };
    const local = header(30, (v) => { v.setUint32(0, 0x04034B50, true); common(v, 4); });
    central.push(header(46, (v) => {
      v.setUint32(0, 0x02014B50, true);
      v.setUint16(4, 20, true);  // made by: MS-DOS, version 2.0
      common(v, 6);
      v.setUint32(42, offset, true);
    }), nameBytes);
    parts.push(local, nameBytes, bytes);
    offset += local.length + nameBytes.length + bytes.length;
  }
  const centralSize = central.reduce((n, p) => n + p.length, 0);
  const end = header(22 + comment.length, (v) => {
    v.setUint32(0, 0x06054B50, true);
    v.setUint16(8, entries.length, true);
    v.setUint16(10, entries.length, true);
    v.setUint32(12, centralSize, true);
    v.setUint32(16, offset, true);
    v.setUint16(20, comment.length, true);
    new Uint8Array(v.buffer).set(comment, 22);
  });
  const all = [...parts, ...central, end];
  const out = new Uint8Array(all.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of all) { out.set(p, at); at += p.length; }
  return out;
}
