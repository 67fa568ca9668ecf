#!/usr/bin/env bash
# Remakes the fuzz targets' seed corpora from our own sources with our own
# tools: the song sources in corpus/song_source are the seeds of the song
# reader, songbuild makes the S3M reader's seeds from them, s3mconv the module
# player's; the picture and glyph settings seeds are the committed assets.
#   tests/fuzz/make_corpus.sh [BUILD_DIR]    (default build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$root/build}" && pwd)/bin
corpus=$root/tests/fuzz/corpus
mkdir -p "$corpus"/{s3m_convert,module_play,picture_decode,glyph_settings}
for song in "$corpus"/song_source/*.song; do
  name=$(basename "$song" .song)
  "$bin/songbuild" "$song" "$corpus/s3m_convert/$name.s3m"
  "$bin/s3mconv" --quiet "$corpus/s3m_convert/$name.s3m" "$corpus/module_play/$name.bin"
done
cp "$root/assets/background.bin" "$corpus/picture_decode/background.bin"
head -c 600 "$root/assets/background.bin" >"$corpus/picture_decode/background_start.bin"
cp "$root/assets/src/glyphs/glyphs.txt" "$corpus/glyph_settings/glyphs.txt"
