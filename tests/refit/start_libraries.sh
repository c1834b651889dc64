#!/bin/bash
# A start of the exhibit loads neither FFmpeg's libraries nor the speech synthesiser: they are
# opened when a clip is first played, recorded or made (and together bring in more than a
# hundred libraries, whose loading every start would pay).
refit="$1"
opened_later="avformat|avcodec|avutil|swscale|swresample|espeak-ng"
failures=0
for target in assets assets/scenes/exhibit.json; do
    loaded=$(LD_DEBUG=files timeout 60 "$refit" --quiet run "$target" --headless --seconds 0.05 \
        2>&1 >/dev/null </dev/null |
        grep -oE "file=lib($opened_later)[^ ]*" | sort -u)
    if [[ -n $loaded ]]; then
        echo "FAILED: refit run $target --seconds 0.05 loaded:" $loaded
        failures=$((failures + 1))
    fi
done
exit $((failures > 0))
