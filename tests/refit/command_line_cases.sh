#!/bin/bash
# Runs the host with bad options and odd files; each case gives the exit code and a piece of the
# message it must print.
refit="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkfifo "$scratch/pipe"
mkdir "$scratch/folder"
echo '[{"frames": 1}]' > "$scratch/steps.json"
echo '[{"frames": 1e400}]' > "$scratch/huge.json"
python3 -c 'print("[" * 50000 + "]" * 50000)' > "$scratch/deep.json"
echo '[{"timeScale": 1e308}]' > "$scratch/scale.json"
echo '[{"drag": [10, 10], "by": [1e39, 0]}]' > "$scratch/far.json"
echo '[{"click": {"view": [0.5, 0.5]}}]' > "$scratch/in-view.json"
echo '[{"screen": [16384, 16384]}]' > "$scratch/screen.json"
echo 'old expectation' > "$scratch/kept.jsonl"
mkdir -p "$scratch/linked/scenes"
cp assets/demo/scenes/*.json "$scratch/linked/scenes/"
cp assets/demo/project.json "$scratch/elsewhere.json"
ln -s "$scratch/elsewhere.json" "$scratch/linked/project.json"

failures=0
check() { # expected-exit message-piece args...
    local want="$1" piece="$2"
    shift 2
    local out code
    out=$(timeout 60 "$refit" "$@" 2>&1 </dev/null)
    code=$?
    if [[ $code != "$want" || "$out" != *"$piece"* ]]; then
        echo "FAILED: refit $*"
        echo "  wanted exit $want and \"$piece\", got exit $code:"
        echo "$out" | tail -3 | sed 's/^/    /'
        failures=$((failures + 1))
    fi
}

run=(run assets/demo --headless)
check 2 "--dt 0: expected a frame time above 0" "${run[@]}" --dt 0
check 2 "--dt -0.1: expected a frame time above 0" "${run[@]}" --dt -0.1
check 2 "--dt nan: expected a frame time above 0" "${run[@]}" --dt nan
check 2 "--seconds -1: expected a length from 0" "${run[@]}" --seconds -1
check 2 "--seconds nan: expected a length from 0" "${run[@]}" --seconds nan
check 2 "--width 16384: expected 16 to 8192 pixels" "${run[@]}" --width 16384 --height 16384
check 2 "--height 0: expected 16 to 8192 pixels" "${run[@]}" --height 0
check 2 "--dpi 5: expected 20 to 2000 dots per inch" "${run[@]}" --dpi 5
check 2 "--dpi nan: expected 20 to 2000 dots per inch" "${run[@]}" --dpi nan
check 2 "--frame-every 0: expected a number of seconds above 0" "${run[@]}" --frame-every 0
check 1 "--frames /proc/refit-frames: cannot make the folder" "${run[@]}" --seconds 0.1 \
    --frames /proc/refit-frames
check 0 "frames played" "${run[@]}" --seconds 0.1
check 0 "scene: scenes/welcome.json" "${run[@]}" --seconds 0.1
# The demo's target has its description and picture: a clean start reports no error.
demo=$(timeout 60 "$refit" "${run[@]}" --seconds 0.1 2>&1 </dev/null)
if [[ "$demo" == *"error"* ]]; then
    echo "FAILED: refit ${run[*]} --seconds 0.1 reported an error:"
    echo "$demo" | sed 's/^/    /'
    failures=$((failures + 1))
fi
check 2 "--log-file /proc/refit-log/x: cannot write the file" "${run[@]}" --seconds 0.1 \
    --log-file /proc/refit-log/x
check 1 "--language ../fr: expected a language tag such as en or fr" "${run[@]}" --seconds 0.1 \
    --language ../fr
# A clean run says nothing with --quiet; the log file holds the engine's whole log either way.
quiet=$(timeout 60 "$refit" --quiet run assets/scenes/exhibit.json --headless --seconds 0.1 --track-after 0.05 \
    --log-file "$scratch/run.log" 2>&1)
if [[ -n "$quiet" ]] || ! grep -q '^\[[0-9]*\] info: SELECT MODE' "$scratch/run.log"; then
    echo "FAILED: --quiet printed \"$quiet\" or the log file lacks the engine's entries"
    failures=$((failures + 1))
fi
check 1 "\"project.json\": the path leaves the assets folder" run "$scratch/linked" --headless \
    --seconds 0.1

play=(play assets/demo --script)
check 2 "$scratch/folder: cannot open the file: not a regular file" "${play[@]}" "$scratch/folder"
check 2 "$scratch/pipe: cannot open the file: not a regular file" "${play[@]}" "$scratch/pipe"
check 2 "$scratch/none.json: cannot open the file" "${play[@]}" "$scratch/none.json"
check 2 "line 1, column 13: the number \"1e400\" is beyond the range of a double" \
    "${play[@]}" "$scratch/huge.json"
check 2 "line 1, column 257: the JSON nests deeper than 256 levels" "${play[@]}" "$scratch/deep.json"
check 2 "\"timeScale\" must be a number from 0 to 100" "${play[@]}" "$scratch/scale.json"
check 2 "/0/by/0: expected screen pixels from -1000000 to 1000000" "${play[@]}" "$scratch/far.json"
# The demo's scenes have no camera: a point in the view cannot be found.
check 2 "/0/click/view: no main camera in the loaded scenes to take the view from" \
    "${play[@]}" "$scratch/in-view.json"
check 2 "--dpi 5: expected 20 to 2000 dots per inch" "${play[@]}" "$scratch/steps.json" --dpi 5
check 2 "\"screen\" is [width, height] in pixels, 16 to 8192 each and 33177600 in all at most" \
    "${play[@]}" "$scratch/screen.json"
check 1 "\"project.json\": the path leaves the assets folder" play "$scratch/linked" --script \
    "$scratch/steps.json"
check 2 "--write-expect needs --expect FILE" "${play[@]}" "$scratch/steps.json" --write-expect
check 1 "the folder $scratch/none does not exist" "${play[@]}" "$scratch/steps.json" \
    --expect "$scratch/none/out.jsonl" --write-expect
check 2 "$scratch/pipe: cannot open the file: not a regular file (the expected output)" \
    "${play[@]}" "$scratch/steps.json" --expect "$scratch/pipe"
check 1 "$scratch/folder: the write failed; the file is unchanged" "${play[@]}" \
    "$scratch/steps.json" --expect "$scratch/folder" --write-expect
check 0 "wrote $scratch/kept.jsonl" "${play[@]}" "$scratch/steps.json" --expect \
    "$scratch/kept.jsonl" --write-expect
if grep -q "old expectation" "$scratch/kept.jsonl" || ls -A "$scratch" | grep -q '^\.'; then
    echo "FAILED: --write-expect left the old text or a temporary file"
    failures=$((failures + 1))
fi
check 0 "lines as expected in $scratch/kept.jsonl" "${play[@]}" "$scratch/steps.json" --expect \
    "$scratch/kept.jsonl"

check 1 "the folder $scratch/none does not exist" generate-specimen --pieces 2 \
    --out "$scratch/none/specimen.gltf"
check 1 "/proc/specimen.gltf: cannot write the file" generate-specimen --pieces 2 \
    --out /proc/specimen.gltf

# Headless, a project plays its visit and records it. A broken script names the step and leaves
# no video, half-written or not; an --out folder that cannot be made is named; a short visit
# writes the video, the contact sheet and the frame times, and says where.
visit=(run assets --headless --width 320 --height 180)
echo '{"steps": [{"note": "one"}, {"frames": 2}, {"nope": 1}]}' > "$scratch/broken-visit.json"
check 2 "broken-visit.json: /steps/2: " "${visit[@]}" --visit "$scratch/broken-visit.json" \
    --out "$scratch/v1"
if [[ -n "$(ls -A "$scratch/v1" 2>/dev/null)" ]]; then
    echo "FAILED: a broken visit left files: $(ls -A "$scratch/v1")"
    failures=$((failures + 1))
fi
check 2 "--visit: $scratch/none.json" "${visit[@]}" --visit "$scratch/none.json" --out "$scratch/v1"
check 1 "--out /proc/refit-visit: cannot make the folder" "${visit[@]}" --visit \
    "$scratch/steps.json" --out /proc/refit-visit
echo '{"dt": 0.1, "steps": [{"note": "a look"}, {"frames": 3}]}' > "$scratch/visit.json"
check 0 "wrote $scratch/v2/visit.mp4 (3 frames, 0.3 s)" "${visit[@]}" --visit "$scratch/visit.json" \
    --out "$scratch/v2" --track-after 0 --screenshot "$scratch/last.png"
if [[ "$(ls "$scratch/v2" | tr '\n' ' ')" != "contact-sheet.png frame-times.txt visit.mp4 " ||
    ! -s "$scratch/last.png" ]]; then
    echo "FAILED: the visit's folder holds \"$(ls -A "$scratch/v2" | tr '\n' ' ')\" or no screenshot"
    failures=$((failures + 1))
fi
# Its frame times are split per scene: the title scene's three frames have their own section.
if ! grep -q '^attract: 3 frames: median' "$scratch/v2/frame-times.txt"; then
    echo "FAILED: no section of the title scene in frame-times.txt: $(cat "$scratch/v2/frame-times.txt")"
    failures=$((failures + 1))
fi
# Played without recording, as the exhibit runs it: frame times by scene, and nothing written,
# not even the default recording folder; a recording folder alongside is refused.
mkdir "$scratch/unrecorded"
here=$PWD
(cd "$scratch/unrecorded" && check 0 "frame times in attract: 3 frames" run "$here/assets" \
    --headless --width 320 --height 180 --visit "$scratch/visit.json" --no-record --track-after 0)
if [[ -n "$(ls -A "$scratch/unrecorded")" ]]; then
    echo "FAILED: an unrecorded visit wrote \"$(ls -A "$scratch/unrecorded")\""
    failures=$((failures + 1))
fi
check 2 "excludes --no-record" "${visit[@]}" --visit "$scratch/visit.json" --no-record \
    --out "$scratch/v5"
quiet=$(timeout 60 "$refit" --quiet "${visit[@]}" --visit "$scratch/visit.json" --out "$scratch/v3" \
    --track-after 0 2>&1)
if [[ -n "$quiet" || ! -s "$scratch/v3/visit.mp4" ]]; then
    echo "FAILED: a --quiet visit printed \"$quiet\" or wrote no video"
    failures=$((failures + 1))
fi

# Stopped while it records (once the partial video is there), a visit leaves no video behind.
echo '{"steps": [{"frames": 100000}]}' > "$scratch/long-visit.json"
"$refit" "${visit[@]}" --visit "$scratch/long-visit.json" --out "$scratch/v4" --track-after 0 \
    >/dev/null 2>&1 &
recording=$!
for _ in $(seq 600); do
    [[ -e "$scratch/v4/visit.mp4.partial" ]] && break
    sleep 0.1
done
kill -TERM $recording
wait $recording
code=$?
if [[ $code != 130 || -n "$(ls -A "$scratch/v4" 2>/dev/null)" ]]; then
    echo "FAILED: a stopped visit exited $code and left \"$(ls -A "$scratch/v4" 2>/dev/null)\""
    failures=$((failures + 1))
fi

# The printed target: a PNG that carries its print resolution, a PDF holding its JPEG, and its
# feature cache.
check 1 "--width 100: expected a printed width in metres" make-target --out "$scratch/cards" \
    --width 100
check 0 "floor-card (1200x900 pixels, 0.300 m wide" make-target --name floor-card --width 0.3 \
    --out "$scratch/cards"
if ! head -c 60 "$scratch/cards/floor-card.png" | grep -qa pHYs ||
    ! grep -qa "/DCTDecode" "$scratch/cards/floor-card.pdf" ||
    [[ ! -s "$scratch/cards/floor-card.png.orb.features.yml.gz" ]]; then
    echo "FAILED: make-target wrote \"$(ls "$scratch/cards" | tr '\n' ' ')\""
    failures=$((failures + 1))
fi

exit $((failures > 0))
