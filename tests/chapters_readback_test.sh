#!/bin/bash
# The chapter files of two authored titles read back by the muxers' own tools: ffprobe
# reads the FFMETADATA file, ffmpeg muxes it into Matroska and ffprobe reads that back,
# and mkvmerge muxes the Matroska XML for mkvextract to read back. Each reported start
# must be the frame-exact one: pal_16x9 title 1 has chapters at frames 0 and 25 of 1/25 s,
# ntsc_4x3 title 1 at frames 0, 30, 60 and 90 of 1001/30000 s (tests/authored/MANIFEST.md).
# Usage: chapters_readback_test.sh IFO_REPORT AUTHORED_DIR
# Exits 77 (skipped) when none of the tools is installed; a tool that is missing is named.
set -u
tool=$1
authored=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# disc, timebase, rate of the test video, starts in frames, the same in nanoseconds,
# and as Matroska writes them.
cases=(
  "pal_16x9|1/25|25|0 25|0 1000000000|00:00:00.000000000 00:00:01.000000000"
  "ntsc_4x3|1001/30000|30000/1001|0 30 60 90|0 1001000000 2002000000 3003000000|00:00:00.000000000 00:00:01.001000000 00:00:02.002000000 00:00:03.003000000"
)

status=0
checked=0
skipped=()
fail() {
  echo "FAILED: $*"
  status=1
}

have_ffmpeg=0
if command -v ffprobe >/dev/null && command -v ffmpeg >/dev/null; then
  have_ffmpeg=1
else
  skipped+=("ffmpeg/ffprobe are not installed (Debian ffmpeg, listed in tools/packages.txt)")
fi
have_mkvtoolnix=0
if command -v mkvmerge >/dev/null && command -v mkvextract >/dev/null && [ $have_ffmpeg = 1 ]; then
  have_mkvtoolnix=1
else
  # Debian's mkvtoolnix depends on a DVD-reading library, which this project does not
  # install; where someone has it, the check runs.
  skipped+=("mkvmerge/mkvextract are not installed (Debian mkvtoolnix depends on libdvdread, which this project does not install; the Matroska XML check needs them and ffmpeg)")
fi

for c in "${cases[@]}"; do
  IFS='|' read -r disc timebase rate frames nanoseconds matroska <<<"$c"
  "$tool" --chapters 1 --format ffmetadata "$authored/$disc" >"$work/$disc.ffmetadata" ||
    { fail "$disc: no FFMETADATA file"; continue; }
  "$tool" --chapters 1 --format matroska "$authored/$disc" >"$work/$disc.xml" ||
    { fail "$disc: no Matroska XML file"; continue; }
  if [ $have_ffmpeg = 1 ]; then
    # The file itself: its timebase and starts, as ffmpeg's reader takes them.
    got=$(ffprobe -v error -f ffmetadata -i "$work/$disc.ffmetadata" \
      -show_entries chapter=time_base,start -of csv=p=0 | tr '\n' ' ')
    want=""
    for f in $frames; do want+="$timebase,$f "; done
    [ "$got" = "$want" ] || fail "$disc: ffprobe read '$got' from the FFMETADATA file, not '$want'"
    # Muxed into Matroska: the starts in nanoseconds.
    ffmpeg -v error -f lavfi -i "color=size=16x16:rate=$rate:duration=5" \
      -i "$work/$disc.ffmetadata" -map 0 -map_chapters 1 -c:v ffv1 -y "$work/$disc.mkv" ||
      { fail "$disc: ffmpeg could not mux the chapters"; continue; }
    got=$(ffprobe -v error -i "$work/$disc.mkv" -show_entries chapter=start -of csv=p=0 |
      tr '\n' ' ')
    [ "$got" = "$nanoseconds " ] ||
      fail "$disc: ffmpeg's Matroska file starts its chapters at '$got', not '$nanoseconds '"
    checked=$((checked + 1))
  fi
  if [ $have_mkvtoolnix = 1 ]; then
    ffmpeg -v error -f lavfi -i "color=size=16x16:rate=$rate:duration=5" -c:v ffv1 \
      -y "$work/$disc.plain.mkv" || { fail "$disc: ffmpeg could not write a video"; continue; }
    mkvmerge -q --chapters "$work/$disc.xml" -o "$work/$disc.merged.mkv" \
      "$work/$disc.plain.mkv" || { fail "$disc: mkvmerge refused the Matroska XML"; continue; }
    got=$(mkvextract "$work/$disc.merged.mkv" chapters - |
      sed -n 's:.*<ChapterTimeStart>\(.*\)</ChapterTimeStart>.*:\1:p' | tr '\n' ' ')
    [ "$got" = "$matroska " ] ||
      fail "$disc: mkvextract read the starts '$got', not '$matroska '"
    checked=$((checked + 1))
  fi
done

for reason in "${skipped[@]}"; do
  echo "skipped: $reason"
done
if [ $checked = 0 ] && [ $status = 0 ]; then
  exit 77
fi
exit $status
