#!/bin/sh
# Makes the exhibit's three explanatory clips, assets/clips/clip0.mp4 .. clip2.mp4, with Debian's
# ffmpeg command line: 180 s each, 640x360 at 10 frames per second, a keyframe every 0.5 s (so that
# an exact seek decodes at most five frames), a quiet tone as sound. Every frame shows in large
# text the clip number, the time (mm:ss) and the frame number, and, for tests, the same numbers
# in a strip of cells along the bottom edge: cells 0-10 are the frame number's bits (lowest
# first), cells 12-13 the clip number's bits, cell 15 always white; a cell is 40x24 pixels at
# y=328, white for 1 and black for 0.
#
# Usage: tools/clips/make_clips.sh [output folder] [seconds] [width] [height] [keyframe interval
# in frames] [clip numbers]. The benchmarks make larger and longer-interval variants this way.
set -eu

out=${1:-"$(dirname "$0")/../../assets/clips"}
seconds=${2:-180}
width=${3:-640}
height=${4:-360}
fps=10
gop=${5:-$((fps / 2))}
clips=${6:-"0 1 2"}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
mkdir -p "$out"

# Cells scale with the picture so that the same reader works at any size.
cell_w=$((width / 16))
cell_h=$((height / 15))
strip_y=$((height * 328 / 360))

for clip in $clips; do
    case $clip in
        0) background=0x203040 ;;
        1) background=0x402030 ;;
        2) background=0x204030 ;;
    esac
    script=$(mktemp)
    {
        printf "color=c=%s:s=%dx%d:r=%d:d=%d," "$background" "$width" "$height" "$fps" "$seconds"
        printf "drawtext=fontfile=%s:fontsize=%d:fontcolor=white:x=(w-text_w)/2:y=h*0.12:text='CLIP %d'," \
            "$font" $((height / 6)) "$clip"
        printf "drawtext=fontfile=%s:fontsize=%d:fontcolor=white:x=(w-text_w)/2:y=h*0.38:" \
            "$font" $((height / 5))
        printf "text='%%{eif\\\\:floor(t/60)\\\\:d\\\\:2}\\\\:%%{eif\\\\:mod(floor(t)\\\\,60)\\\\:d\\\\:2}',"
        printf "drawtext=fontfile=%s:fontsize=%d:fontcolor=white:x=(w-text_w)/2:y=h*0.66:text='frame %%{n}'," \
            "$font" $((height / 10))
        printf "drawbox=x=0:y=%d:w=%d:h=%d:color=black:t=fill" "$strip_y" "$width" "$cell_h"
        bit=0
        while [ $bit -le 10 ]; do
            printf ",drawbox=x=%d:y=%d:w=%d:h=%d:color=white:t=fill:enable='bitand(n\\,%d)'" \
                $((bit * cell_w)) "$strip_y" "$cell_w" "$cell_h" $((1 << bit))
            bit=$((bit + 1))
        done
        for bit in 0 1; do
            if [ $(((clip >> bit) & 1)) -eq 1 ]; then
                printf ",drawbox=x=%d:y=%d:w=%d:h=%d:color=white:t=fill" \
                    $(((12 + bit) * cell_w)) "$strip_y" "$cell_w" "$cell_h"
            fi
        done
        printf ",drawbox=x=%d:y=%d:w=%d:h=%d:color=white:t=fill[v];" \
            $((15 * cell_w)) "$strip_y" "$cell_w" "$cell_h"
        printf "sine=frequency=%d:sample_rate=22050:d=%d,volume=0.05[a]" $((330 + 110 * clip)) "$seconds"
    } >"$script"
    ffmpeg -hide_banner -loglevel error -y -filter_complex_script "$script" -map "[v]" -map "[a]" \
        -c:v libx264 -preset veryslow -crf 38 -pix_fmt yuv420p -g "$gop" -keyint_min "$gop" \
        -sc_threshold 0 -bf 0 \
        -c:a aac -b:a 8k -ac 1 -movflags +faststart "$out/clip$clip.mp4"
    rm -f "$script"
done

# A clip with sound and no picture, for the tests of clips the player cannot show.
if [ "$clips" = "0 1 2" ]; then
    mkdir -p "$out/tests"
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=22050:d=1" \
        -c:a aac -b:a 8k -ac 1 "$out/tests/sound-only.m4a"
fi
