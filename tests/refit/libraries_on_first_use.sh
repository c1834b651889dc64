#!/bin/bash
# FFmpeg's libraries and the speech synthesiser are loaded when first used, not at a start
# (together they bring in more than a hundred libraries, whose loading every start would pay).
# When one cannot be loaded, what needed it says which and why, and nothing crashes.
refit="$1"
opened_later="avformat|avcodec|avutil|swscale|swresample|espeak-ng"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAILED: $1"
    echo "$2" | tail -3 | sed 's/^/    /'
    failures=$((failures + 1))
}

for target in assets assets/scenes/exhibit.json; do
    loaded=$(LD_DEBUG=files timeout 60 "$refit" --quiet run "$target" --headless --seconds 0.05 \
        2>&1 >/dev/null </dev/null |
        grep -oE "file=lib($opened_later)[^ ]*" | sort -u)
    [[ -z $loaded ]] || fail "refit run $target --seconds 0.05 loaded:" "$loaded"
done

# A broken file of the library's name found first stands for a library that does not load.
mkdir "$scratch/broken"
for name in libavformat libespeak-ng; do
    soname=$(/sbin/ldconfig -p | grep -oE "$name\.so\.[0-9]+" | head -n 1)
    echo "not a library" > "$scratch/broken/$soname"
done
broken() { LD_LIBRARY_PATH="$scratch/broken" timeout 120 "$refit" "$@" 2>&1 </dev/null; }

out=$(broken play assets/scenes/exhibit.json --script tests/scenes/exhibit_video.json)
code=$?
[[ $code == 0 && $out == *'"VideoPlayer.Prepare(): clips/clip0.mp4: cannot load libavformat.so.'* ]] ||
    fail "a clip without FFmpeg (exit $code)" "$out"

out=$(broken run assets --headless --out "$scratch/visit")
code=$?
[[ $code == 1 && $out == *"visit.mp4.partial: cannot load libavformat.so."* ]] ||
    fail "recording the visit without FFmpeg (exit $code)" "$out"
[[ -z $(ls -A "$scratch/visit" 2>/dev/null) ]] ||
    fail "recording the visit without FFmpeg left files" "$(ls "$scratch/visit")"

out=$(broken make-clips --out "$scratch/clips" --clips 0 --seconds 1 --width 64 --height 36)
code=$?
[[ $code == 1 && $out == *"cannot load libespeak-ng.so."* ]] ||
    fail "making a clip without espeak-ng (exit $code)" "$out"

exit $((failures > 0))
