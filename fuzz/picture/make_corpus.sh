#!/usr/bin/env bash
# Writes the seeds of the picture target into corpus/ (run by hand; the
# committed corpus was made with it). Each seed is a byte choosing how the
# converter is run (see picture_fuzz.cpp), then a picture: PNG files of
# every colour type and bit depth, interlaced or not, with alpha or a
# transparent colour, GIF pictures and animations (offsets, transparency,
# every disposal, interlaced images, local tables), larger than the screen,
# and the damaged ones: cut short, a bad checksum, sizes beyond the bound,
# no colour table. Needs ImageMagick and python3.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p corpus

seed() {  # seed NAME MODE FILE
  { printf "\\x$(printf %02x "$2")"; cat "$3"; } > "corpus/$1"
}

cd "$tmp"
# PNG: every colour type and depth, written here byte by byte (zlib only),
# so that each is exactly the kind it is named after.
python3 - <<'PY'
import struct, zlib
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
CH = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
def row_bytes(samples, depth):
    if depth >= 8:
        return b''.join(struct.pack('>H', v) if depth == 16 else bytes([v]) for v in samples)
    out, acc, bits = bytearray(), 0, 0
    for v in samples:
        acc = acc << depth | v; bits += depth
        if bits == 8: out.append(acc); acc = bits = 0
    if bits: out.append(acc << (8 - bits))
    return bytes(out)
def png(name, w, h, ctype, depth, pixel, interlace=0, extra=b''):
    ch = CH[ctype]
    def rows(xs, ys):
        return b''.join(b'\0' + row_bytes([s for x in xs for s in pixel(x, y)], depth) for y in ys)
    if interlace:
        data = b''
        for (x0, y0, dx, dy) in [(0,0,8,8),(4,0,8,8),(0,4,4,8),(2,0,4,4),(0,2,2,4),(1,0,2,2),(0,1,1,2)]:
            xs, ys = range(x0, w, dx), range(y0, h, dy)
            if len(xs) and len(ys): data += rows(xs, ys)
    else:
        data = rows(range(w), range(h))
    ihdr = struct.pack('>IIBBBBB', w, h, depth, ctype, 0, 0, interlace)
    open(name, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + extra +
                           chunk(b'IDAT', zlib.compress(data)) + chunk(b'IEND', b''))
W, H = 24, 16
top = lambda d: (1 << d) - 1
for d in (1, 2, 4, 8, 16):
    png('grey%d.png' % d, W, H, 0, d, lambda x, y, d=d: [(x + y) * top(d) // (W + H)])
    n = 1 << min(d, 8)
    if d <= 8:
        plte = bytes((i * 53 % 256, 255 - i * 29 % 256, i * 97 % 256)[c] for i in range(n) for c in range(3))
        png('palette%d.png' % d, W, H, 3, d, lambda x, y, n=n: [(x * 3 + y) % n], extra=chunk(b'PLTE', plte))
# rgb8 and rgba8_many have more colours than a palette holds, so that the
# palette is reduced (listed with a replay file's colours, and alone, its
# refinement ending before its last round); the other colour pictures keep
# to 96 colours (a reduction costs a run ten times as much).
png('rgb8.png', W, H, 2, 8, lambda x, y: [x * 255 // W, y * 255 // H, (x ^ y) * 255 // 32])
png('rgba8_many.png', W, H, 6, 8, lambda x, y: [x * 255 // W, y * 255 // H, 7, (x + y) * 255 // 40])
png('rgb16.png', W, H, 2, 16, lambda x, y: [x // 2 * 65535 // 12, y // 2 * 65535 // 8, (x // 2 ^ y // 2) % 8 * 9000])
for d in (8, 16):
    png('greyalpha%d.png' % d, W, H, 4, d, lambda x, y, d=d: [x * top(d) // W, y * top(d) // H])
    png('rgba%d.png' % d, W, H, 6, d,
        lambda x, y, d=d: [x // 2 * top(d) // 12, y // 2 * top(d) // 8, 7, (x // 2 + y // 2) % 4 * top(d) // 3])
plte = bytes((i * 9 % 256, i * 5 % 256, 255 - i)[c] for i in range(64) for c in range(3))
png('palette8_trns.png', W, H, 3, 8, lambda x, y: [(x + y * 4) % 64],
    extra=chunk(b'PLTE', plte) + chunk(b'tRNS', bytes(range(0, 256, 4))))
png('grey_trns.png', W, H, 0, 8, lambda x, y: [(x * 10) % 256], extra=chunk(b'tRNS', struct.pack('>H', 50)))
png('rgb_trns.png', W, H, 2, 8, lambda x, y: [x // 2 * 10, y // 2 * 10, 0], extra=chunk(b'tRNS', struct.pack('>HHH', 50, 50, 0)))
png('interlaced_rgb.png', 13, 11, 2, 8, lambda x, y: [x * 19, y * 23, (x * y) % 256], interlace=1)
png('interlaced_palette.png', 13, 11, 3, 4, lambda x, y: [(x + y) % 16], interlace=1, extra=chunk(b'PLTE', plte[:48]))
png('wide.png', 700, 300, 3, 1, lambda x, y: [(x // 50 + y // 50) % 2], extra=chunk(b'PLTE', plte[:6]))
src = open('rgb8.png', 'rb').read()
open('cut.png', 'wb').write(src[: len(src) * 2 // 3])
i = src.index(b'IDAT')
bad = bytearray(src); bad[i + 6] ^= 0x5A
open('crc.png', 'wb').write(bytes(bad))
open('huge.png', 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 30000, 30000, 8, 2, 0, 0, 0)))
PY
# GIF: a picture, an interlaced one, an animation with every disposal.
convert -size 32x20 plasma: -seed 2 -depth 8 -colors 32 still.gif
convert still.gif -interlace GIF interlaced.gif
convert -delay 5 -size 60x40 xc:skyblue \
  \( -size 20x12 xc:red -set page +4+4 \) -dispose previous \
  \( -size 20x12 xc:green -set page +30+20 \) -dispose background \
  \( -size 24x10 xc:yellow -set page +36+30 \) -dispose none \
  \( -size 16x16 xc:none -fill blue -draw "circle 8,8 8,2" -set page +2+22 \) \
  \( -size 20x20 xc:orange -set page +50+30 \) -loop 0 anim.gif
convert anim.gif -coalesce -layers optimize-transparency optimized.gif
convert -size 400x300 xc:white -fill black -draw "circle 200,150 200,20" -colors 4 big.gif
python3 - <<'PY'
src = open('anim.gif', 'rb').read()
open('cut.gif', 'wb').write(src[: len(src) * 3 // 5])
open('huge.gif', 'wb').write(b'GIF89a' + bytes([0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0]) + b';')
# No colour table: a descriptor without a local table, after a screen without one.
open('nomap.gif', 'wb').write(b'GIF89a' + bytes([4, 0, 4, 0, 0, 0, 0]) +
                              b',' + bytes([0, 0, 0, 0, 4, 0, 4, 0, 0]) + bytes([2, 2, 0x4C, 0x01, 0]) + b';')
# A screen of no size: taken from the first image.
s = bytearray(open('still.gif', 'rb').read()); s[6:10] = bytes(4)
open('zero_screen.gif', 'wb').write(bytes(s))
PY
cd - >/dev/null
n=0
for f in grey1 grey2 grey4 grey8 grey16 greyalpha8 greyalpha16 rgb8 rgb16 rgba8 rgba16 palette1 palette2 \
         palette4 palette8 palette8_trns grey_trns rgb_trns interlaced_rgb interlaced_palette wide cut crc huge; do
  seed "png_$f" $((n % 2 * 2)) "$tmp/$f.png"
  n=$((n + 1))
done
for f in still interlaced anim optimized big cut huge nomap zero_screen; do
  seed "gif_$f" $((1 + n % 2 * 2)) "$tmp/$f.gif"
  n=$((n + 1))
done
seed listed_anim 3 "$tmp/anim.gif"
seed alone_rgba 0 "$tmp/rgba8_many.png"
