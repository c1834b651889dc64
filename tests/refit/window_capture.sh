#!/bin/bash
# `refit run` in a window writes --screenshot and --frames as a headless run does: PNGs of the
# screen size asked, with the picture the window showed. Run on a display of its own (with-xvfb.sh).
refit="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# Prints "width height distinct-colours" of a PNG (8-bit RGB or RGBA, as the host writes them).
png_facts() {
    python3 - "$1" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
if data[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit(f"{sys.argv[1]}: not a PNG")
pos, idat = 8, b""
while pos < len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b"IHDR":
        w, h, depth, colour = struct.unpack(">IIBB", body[:10])
    elif kind == b"IDAT":
        idat += body
    pos += 12 + n
if depth != 8 or colour not in (2, 6):
    sys.exit(f"{sys.argv[1]}: depth {depth} colour type {colour}, expected 8-bit RGB(A)")
bpp = 3 if colour == 2 else 4
raw, stride, prev, colours = zlib.decompress(idat), w * bpp, bytearray(w * bpp), set()
for y in range(h):
    f, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = row[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        if f == 1: row[i] = (row[i] + a) & 255
        elif f == 2: row[i] = (row[i] + b) & 255
        elif f == 3: row[i] = (row[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    colours.update(bytes(row[i:i + 3]) for i in range(0, stride, bpp))
    prev = row
print(w, h, len(colours))
PY
}

# The first scene for a second and a half, a frame every half second, at a size no default has.
out=$(timeout 60 "$refit" run assets/demo --seconds 1.5 --width 320 --height 200 \
    --screenshot "$scratch/last.png" --frames "$scratch/frames" --frame-every 0.5 2>&1 </dev/null)
code=$?
[[ $code == 0 ]] || fail "the windowed run ended with $code: $(echo "$out" | tail -3)"
[[ "$out" == *"wrote $scratch/last.png"* ]] || fail "no 'wrote' line for the screenshot: $out"
shopt -s nullglob
frames=("$scratch"/frames/frame_*.png)
((${#frames[@]} >= 2)) || fail "${#frames[@]} frames written in 1.5 s at one every 0.5 s"
for png in "$scratch/last.png" "${frames[@]}"; do
    if [[ ! -s "$png" ]]; then
        fail "$png was not written"
        continue
    fi
    read -r w h colours <<<"$(png_facts "$png")"
    [[ "$w $h" == "320 200" ]] || fail "$png is ${w}x${h}, asked for 320x200"
    # A blank or cleared-only frame has one colour; the title screen has text and shapes.
    ((colours > 8)) || fail "$png looks blank: $colours colours"
done

# Full screen keeps the monitor's mode (with-xvfb.sh's 1024x768): the saved picture is the
# monitor's size, not the default screen size stretched onto it.
out=$(timeout 60 "$refit" run assets/demo --fullscreen --seconds 0.3 \
    --screenshot "$scratch/full.png" 2>&1 </dev/null)
code=$?
read -r w h _ <<<"$(png_facts "$scratch/full.png" 2>/dev/null)"
[[ $code == 0 && "$w $h" == "1024 768" ]] ||
    fail "--fullscreen gave exit $code and a ${w}x${h} screenshot, wanted 1024x768: $out"

# A screenshot that cannot be written fails the run, naming the file, and leaves nothing behind.
out=$(timeout 60 "$refit" run assets/demo --seconds 0.2 --width 64 --height 64 \
    --screenshot "$scratch/missing/last.png" 2>&1 </dev/null)
code=$?
[[ $code == 1 && "$out" == *"$scratch/missing/last.png"* ]] ||
    fail "an unwritable screenshot gave exit $code: $(echo "$out" | tail -2)"

((failures == 0)) || exit 1
echo "window capture: all cases passed"
