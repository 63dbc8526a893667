#!/usr/bin/env bash
# Regenerates the authored DVD-Video IFO fixtures in this directory.
#
#   bash tests/authored/generate.sh            # all fixtures
#   bash tests/authored/generate.sh ntsc_4x3   # only the named fixture(s)
#
# Media (MPEG-2 program streams, PNG overlays, VOBs) is made in a temporary
# directory and deleted afterwards; only <fixture>/VIDEO_TS.IFO and
# <fixture>/VTS_xx_0.IFO are written here.  Set KEEP_TMP=1 to keep the
# temporary directory (it holds the dvdauthor/spumux console logs too).
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ALL_FIXTURES=(ntsc_4x3 pal_16x9 two_titlesets menu_langs large_tables still_cells)

missing=()
for tool in ffmpeg dvdauthor spumux; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if ((${#missing[@]})); then
    echo "generate.sh: missing tool(s): ${missing[*]}" >&2
    echo "install them with:  apt-get install -y dvdauthor ffmpeg" >&2
    exit 1
fi

if (($#)); then FIXTURES=("$@"); else FIXTURES=("${ALL_FIXTURES[@]}"); fi
for f in "${FIXTURES[@]}"; do
    [[ " ${ALL_FIXTURES[*]} " == *" $f "* ]] ||
        { echo "generate.sh: unknown fixture '$f' (known: ${ALL_FIXTURES[*]})" >&2; exit 1; }
done

WORK="$(mktemp -d "${TMPDIR:-/tmp}/ifo-authored.XXXXXX")"
cleanup() {
    if [[ "${KEEP_TMP:-0}" == 1 ]]; then
        echo "kept temporary directory: $WORK"
    else
        rm -rf "$WORK"
    fi
}
trap cleanup EXIT
cd "$WORK"

# Fixed environment for reproducible output.
export LC_ALL=C TZ=UTC

# ---------------------------------------------------------------- helpers

FF=(ffmpeg -nostdin -hide_banner -loglevel error -y)
BITEXACT=(-threads 1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact)

# [GOP=N] mpg OUT SYSTEM(ntsc|pal) ASPECT(4:3|16:9) SECONDS PATTERN NAUDIO ACODEC [extra ffmpeg args]
# Writes a DVD MPEG-2 program stream with NAUDIO sine-tone audio streams.
mpg() {
    local out=$1 sys=$2 aspect=$3 secs=$4 pattern=$5 naudio=$6 acodec=$7
    shift 7
    local rate size gop
    # GOPs (hence VOBUs) of 0.5 s (NTSC) or 1 s (PAL), so whole-second chapter
    # marks fall on VOBU starts; GOP=N overrides.
    if [[ $sys == ntsc ]]; then rate=30000/1001 size=720x480 gop=15; else rate=25 size=720x576 gop=25; fi
    gop=${GOP:-$gop}
    local inputs=(-f lavfi -i "$pattern=size=$size:rate=$rate:duration=$secs")
    local maps=(-map 0:v)
    local i
    for ((i = 1; i <= naudio; i++)); do
        inputs+=(-f lavfi -i "sine=frequency=$((220 * i)):sample_rate=48000:duration=$secs")
        maps+=(-map "$i:a")
    done
    local audio=(-c:a ac3 -b:a 96k)
    case $acodec in
        ac3) ;;
        mp2) audio=(-c:a mp2 -b:a 64k) ;;
        pcm) audio=(-c:a pcm_dvd) ;;
        none) audio=() ;;
    esac
    "${FF[@]}" "${inputs[@]}" "${maps[@]}" -target "$sys-dvd" -aspect "$aspect" \
        -g "$gop" -b:v 600k -ac 2 "${audio[@]}" "$@" "${BITEXACT[@]}" "$out"
}

# png OUT WIDTHxHEIGHT COLOR BOX...   (BOX = x:y:w:h, drawn filled on a transparent frame)
png() {
    local out=$1 size=$2 color=$3
    shift 3
    local filter="color=c=black@0.0:s=$size,format=rgba" b x y w h
    for b in "$@"; do
        IFS=: read -r x y w h <<<"$b"
        filter+=",drawbox=x=$x:y=$y:w=$w:h=$h:color=$color@1.0:t=fill"
    done
    "${FF[@]}" -f lavfi -i "$filter" -frames:v 1 "${BITEXACT[@]}" "$out"
}

# spu IN OUT SPUMUX_XML STREAM SYSTEM
spu() {
    VIDEO_FORMAT=${5^^} spumux -s "$4" "$HERE/$3" <"$1" >"$2" 2>>"$WORK/spumux.log"
}

# author FIXTURE SYSTEM: runs dvdauthor on FIXTURE.xml and copies the IFO files.
author() {
    local fx=$1 sys=$2
    rm -rf "$WORK/dvd_$fx"
    echo "== dvdauthor $fx" >>"$WORK/dvdauthor.log"
    if ! VIDEO_FORMAT=${sys^^} dvdauthor -o "$WORK/dvd_$fx" -x "$HERE/$fx.xml" \
            >"$WORK/dvdauthor_$fx.log" 2>&1; then
        cat "$WORK/dvdauthor_$fx.log" >&2
        echo "generate.sh: dvdauthor failed for $fx" >&2
        exit 1
    fi
    cat "$WORK/dvdauthor_$fx.log" >>"$WORK/dvdauthor.log"
    rm -rf "${HERE:?}/$fx"
    mkdir -p "$HERE/$fx"
    cp "$WORK/dvd_$fx/VIDEO_TS/"*.IFO "$HERE/$fx/"
    # Report what dvdauthor warned about (progress lines are dropped).
    local warn
    warn="$(grep -E 'WARN|ERR' "$WORK/dvdauthor_$fx.log" || true)"
    printf '%-14s' "$fx:"
    (cd "$HERE/$fx" && for f in *.IFO; do printf ' %s(%d)' "$f" "$(stat -c %s "$f")"; done)
    echo
    # Identical messages differing only in numbers are counted, not repeated.
    [[ -z "$warn" ]] || sed -E 's/0x[0-9a-f]+|[0-9]+(\.[0-9]+)?/#/g' <<<"$warn" |
        sort | uniq -c | sed 's/^/    dvdauthor: /'
    rm -rf "$WORK/dvd_$fx"
}

# ---------------------------------------------------------------- overlays

need_ntsc_menu() {
    [[ -f menu_hl_ntsc.png ]] && return
    png menu_normal_ntsc.png 720x480 0x2040A0 100:100:200:60 100:200:200:60
    png menu_hl_ntsc.png 720x480 0xFFFF00 100:100:200:60 100:200:200:60
    png menu_sel_ntsc.png 720x480 0xFF0000 100:100:200:60 100:200:200:60
}
need_pal_menu() {
    [[ -f menu_hl_pal.png ]] && return
    png menu_normal_pal.png 720x576 0x2040A0 100:100:200:60 100:200:200:60
    png menu_hl_pal.png 720x576 0xFFFF00 100:100:200:60 100:200:200:60
    png menu_sel_pal.png 720x576 0xFF0000 100:100:200:60 100:200:200:60
}
# menu OUT SYSTEM ASPECT PATTERN: a 1 s menu background with the button overlay
menu() {
    "need_$2_menu"
    mpg "bg_$1" "$2" "$3" 1 "$4" 1 ac3
    spu "bg_$1" "$1" "spu_menu_$2.xml" 0 "$2"
}

# ---------------------------------------------------------------- fixtures

fx_ntsc_4x3() {
    mpg ntsc_4x3.mpg ntsc 4:3 4 testsrc 1 ac3
    author ntsc_4x3 ntsc
}

fx_pal_16x9() {
    png sub_en_pal.png 720x576 0xFFFFFF 160:480:400:40
    png sub_fr_pal.png 720x576 0x00FFFF 160:420:400:40
    menu pal_menu.mpg pal 16:9 smptebars
    local t
    for t in 1 2; do
        mpg "raw_$t.mpg" pal 16:9 3 "$([[ $t == 1 ]] && echo testsrc || echo smptebars)" 2 ac3
        spu "raw_$t.mpg" "sub1_$t.mpg" spu_sub_en.xml 0 pal
        spu "sub1_$t.mpg" "pal_title$t.mpg" spu_sub_fr.xml 1 pal
    done
    author pal_16x9 pal
}

fx_two_titlesets() {
    menu vmgm_menu.mpg ntsc 4:3 smptebars
    menu ts2_menu.mpg ntsc 4:3 testsrc
    mpg ts1_title1.mpg ntsc 4:3 2 testsrc 1 ac3
    mpg ts2_title1.mpg ntsc 16:9 2 smptebars 1 ac3
    mpg ts2_title2.mpg ntsc 16:9 2 testsrc 1 ac3
    author two_titlesets ntsc
}

fx_menu_langs() {
    menu lang_menu_en.mpg ntsc 4:3 smptebars
    menu lang_menu_fr.mpg ntsc 4:3 testsrc
    mpg lang_title.mpg ntsc 4:3 2 testsrc 1 ac3
    author menu_langs ntsc
}

fx_large_tables() {
    # 352x240, 0.5 s GOPs: about 600 VOBUs over 300 s.
    mpg large.mpg ntsc 4:3 300 testsrc 1 mp2 -s 352x240 -b:v 150k -ac 1
    author large_tables ntsc
}

fx_still_cells() {
    menu still_menu.mpg pal 4:3 smptebars
    mpg still_a.mpg pal 4:3 1 testsrc 1 pcm
    mpg still_b.mpg pal 4:3 3 smptebars 1 pcm
    author still_cells pal
}

for f in "${FIXTURES[@]}"; do
    "fx_$f"
done
echo "done: IFO files are in $HERE/<fixture>/"
