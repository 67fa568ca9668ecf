#!/usr/bin/env python3
"""grow_module.py IN OUT EXTRA: the module image IN with EXTRA bytes behind its
body's last piece (the body may carry anything nothing points at), its
body_length set to match: a song that takes EXTRA bytes more memory and
sounds exactly as IN."""
import sys


def main():
    source, out, extra = sys.argv[1], sys.argv[2], int(sys.argv[3])
    image = bytearray(open(source, "rb").read())
    image += bytes((k * 37) & 0xFF for k in range(extra))
    image[24:28] = (len(image) - 28).to_bytes(4, "little")
    open(out, "wb").write(image)


if __name__ == "__main__":
    main()
