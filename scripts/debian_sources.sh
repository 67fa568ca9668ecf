#!/bin/sh
# Debian's C sources of the picture decoders, the colour quantiser and the
# font renderer, for the page's kit (built with Emscripten) and make-intro's
# quantiser and glyph rendering (the same build of them in both): fetched into DIR with apt-get source
# through a deb-src list and apt state of DIR's own, so the system's sources
# stay as they are. Does nothing for a package already there.
set -eu
dir=$1
mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
cd "$dir"
packages="zlib libpng1.6 libjpeg-turbo libimagequant freetype"
missing=
for p in $packages; do
  ls -d "$dir"/src-$p >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
cat > sources.list <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
LIST
apt="-o Dir::Etc::sourcelist=$dir/sources.list -o Dir::Etc::sourceparts=- -o Dir::State::Lists=$dir/lists -o Dir::Cache=$dir/cache -o APT::Get::List-Cleanup=0 -o APT::Sandbox::User=root"
apt-get $apt update -qq
for p in $missing; do
  rm -rf "fetch-$p" && mkdir "fetch-$p"
  (cd "fetch-$p" && apt-get $apt source -qq "$p" >/dev/null)
  # The unpacked tree (the one folder beside the .dsc and tarballs).
  tree=$(find "fetch-$p" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  mv "$tree" "src-$p"
done
