#!/bin/bash
# The README's ffmpeg recipes, run as written on a DVD program stream that ffmpeg itself
# makes (-f dvd): the FFMETADATA chapters of a title muxed into Matroska and MP4 with
# `-map 0:v -map 0:a`, read back by ffprobe and compared with the tool's own chapters;
# and each audio stream found by the id --title gives for ffmpeg (`-map 0:i:0x1c0` for
# MPEG audio 0xc0, `0:i:0x80` for AC3 0x80). Two authored titles: large_tables (NTSC,
# 99 chapters over 300 s, one MPEG-1 audio stream) and pal_16x9 (PAL, two AC3 streams).
# Usage: ffmpeg_recipes_test.sh IFO_REPORT AUTHORED_DIR
# Exits 77 (skipped) when ffmpeg, ffprobe or python3 is not installed.
set -u
tool=$1
authored=$2
for needed in ffmpeg ffprobe python3; do
  if ! command -v $needed >/dev/null; then
    echo "$needed is not installed (Debian ffmpeg and python3, listed in tools/packages.txt)"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
fail() {
  echo "FAILED: $*"
  status=1
}

# field DOCUMENT EXPRESSION: a value of a JSON document, as Python spells it.
field() {
  python3 -c "import json,sys; d=json.load(open(sys.argv[1])); print($2)" "$1"
}

# same_chapters FILE CHAPTERS_JSON TOLERANCE: ffprobe reads from FILE each chapter of
# the tool's JSON chapter file, its start and end within TOLERANCE seconds; what differs
# is printed.
same_chapters() {
  ffprobe -v error -i "$1" -show_entries chapter=start_time,end_time -of csv=p=0 |
    python3 -c '
import json, sys
want = json.load(open(sys.argv[1]))["chapters"]
tolerance = float(sys.argv[2])
got = [tuple(map(float, line.split(","))) for line in sys.stdin if line.strip()]
if len(got) != len(want):
    sys.exit("%d chapters read back, not %d" % (len(got), len(want)))
for i, (chapter, (start, end)) in enumerate(zip(want, got)):
    if abs(start - chapter["start_s"]) > tolerance or abs(end - chapter["end_s"]) > tolerance:
        sys.exit("chapter %d: %.6f to %.6f read back, not %.6f to %.6f"
                 % (i + 1, start, end, chapter["start_s"], chapter["end_s"]))
' "$2" "$3"
}

for disc in large_tables pal_16x9; do
  source="$authored/$disc"
  "$tool" --title 1 --json "$source" >"$work/$disc.title.json" ||
    { fail "$disc: --title 1 --json"; continue; }
  "$tool" --chapters 1 --format json "$source" >"$work/$disc.chapters.json" ||
    { fail "$disc: --chapters 1 --format json"; continue; }
  rate=$(field "$work/$disc.title.json" "d['title']['frame_rate']")
  length=$(field "$work/$disc.title.json" "d['title']['length_s']")
  size=$([ "$rate" = 25 ] && echo 352x288 || echo 352x240)
  # A program stream as long as the title and a second more, with the title's audio
  # streams in order: ffmpeg gives them the ids of a DVD's own streams.
  inputs=(-f lavfi -i "color=size=$size:rate=$rate:duration=$(python3 -c "print($length + 1)")")
  maps=(-map 0:v)
  codecs=(-c:v mpeg2video -g 12)
  n=0
  for coding in $(field "$work/$disc.title.json" "' '.join(a['coding'] for a in d['title']['audio'])"); do
    n=$((n + 1))
    inputs+=(-f lavfi -i "anullsrc=r=48000:cl=stereo")
    maps+=(-map "$n:a")
    case $coding in
      AC3) codecs+=("-c:a:$((n - 1))" ac3 "-b:a:$((n - 1))" 96k) ;;
      MPEG-1 | MPEG-2) codecs+=("-c:a:$((n - 1))" mp2 "-b:a:$((n - 1))" 128k) ;;
      *) fail "$disc: no test stream for $coding audio" ;;
    esac
  done
  (cd "$work" && ffmpeg -v error "${inputs[@]}" "${maps[@]}" "${codecs[@]}" \
    -t "$(python3 -c "print($length + 1)")" -f dvd -y title.mpg) ||
    { fail "$disc: ffmpeg could not make a program stream"; continue; }

  # Each audio stream by the id --title gives for ffmpeg, and not by the DVD's own where
  # the two differ.
  ids=$(ffprobe -v error -i "$work/title.mpg" -show_entries stream=id -of csv=p=0 | tr '\n' ' ')
  for pair in $(field "$work/$disc.title.json" \
    "' '.join('%s:%s' % (hex(a['stream_id']), hex(a['ffmpeg_id'])) for a in d['title']['audio'])"); do
    dvd=${pair%%:*}
    mapped=${pair##*:}
    [[ " $ids" == *" $mapped "* ]] || fail "$disc: ffprobe names no stream $mapped (it has $ids)"
    ffmpeg -v error -i "$work/title.mpg" -map "0:i:$mapped" -c copy -f null - ||
      fail "$disc: -map 0:i:$mapped matches no stream"
    if [ "$dvd" != "$mapped" ] && ffmpeg -v quiet -i "$work/title.mpg" -map "0:i:$dvd" \
      -c copy -f null - 2>/dev/null; then
      fail "$disc: -map 0:i:$dvd matches a stream, though ffmpeg names it $mapped"
    fi
  done

  # The recipes, as the README writes them.
  (
    cd "$work" || exit 1
    "$tool" --chapters 1 --format ffmetadata "$source" >chapters.ffmeta &&
      ffmpeg -v error -fflags +genpts -i title.mpg -i chapters.ffmeta -map 0:v -map 0:a \
        -map_chapters 1 -c copy -y film.mkv &&
      ffmpeg -v error -fflags +genpts -i title.mpg -i chapters.ffmeta -map 0:v -map 0:a \
        -map_chapters 1 -c copy -y film.mp4
  ) || { fail "$disc: a recipe failed"; continue; }
  # `-map 0` would take the navigation stream too, which Matroska refuses: why the
  # recipes map the video and the audio.
  if ffmpeg -v quiet -fflags +genpts -i "$work/title.mpg" -i "$work/chapters.ffmeta" -map 0 \
    -map_chapters 1 -c copy -y "$work/all.mkv" 2>/dev/null; then
    echo "note: $disc: ffmpeg muxed -map 0 into Matroska; the recipes' maps are no longer needed"
  fi

  # The chapters read back: Matroska's to the microsecond ffprobe prints, MP4's to the
  # millisecond its chapter track keeps (each within half of it, and a little for the
  # decimal printing).
  for check in "film.mkv 0.0000006" "film.mp4 0.0005001"; do
    read -r file tolerance <<<"$check"
    why=$(same_chapters "$work/$file" "$work/$disc.chapters.json" "$tolerance" 2>&1) ||
      fail "$disc: $file: $why"
  done
  rm -f "$work/title.mpg" "$work"/film.* "$work/all.mkv"
done
exit $status
