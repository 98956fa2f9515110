#!/usr/bin/env bash
# Makes the example that a newcomer codes on a first run:
#
#   examples/assembly.mp4   a 27.5 s video (640x360, 30 frames per second, H.264, no sound) of a
#                           repeated assembly task drawn with simple shapes, seen from above:
#                           the right hand (R) reaches to the parts tray, grasps a part, moves it
#                           to the bin and releases it; the left hand (L) holds the bin steady
#                           while the part goes in and rests otherwise. Every picture shows its
#                           frame number in the lower right corner.
#   examples/assembly.mdf3  the task-analysis document coded to match that video, frame for frame.
#
# Both are made from the timing tables below, so the video and the document cannot drift apart.
# Only the ffmpeg command-line tool is used (lavfi sources and filters, no input files).
#
# Usage: scripts/make-example.sh [--force]
# A file that exists and is newer than this script is left alone (so an example you have edited
# and saved in the program is kept); --force makes both files again.
set -euo pipefail
export LC_ALL=C # printf below writes "0.350", never "0,350"

cd "$(dirname "$0")/.."
self=scripts/make-example.sh
video=examples/assembly.mp4
doc=examples/assembly.mdf3
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
font_bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

force=0
case "${1:-}" in
  --force) force=1 ;;
  "") ;;
  *) echo "usage: $0 [--force]" >&2; exit 2 ;;
esac

# True when $1 must be (re)made.
stale() { [ "$force" = 1 ] || [ ! -s "$1" ] || [ ! "$1" -nt "$self" ]; }

# ---------------------------------------------------------------------------------------------
# Timing, in frames (30 per second). Six cycles of 135 frames (4.5 s) each, after a short
# lead-in. The phases vary a little from cycle to cycle, as real work does, so that the time
# study has a spread to show. Cycle 3 has a long grasp: the part catches on the tray edge and
# the hand has to work it loose (the hand jiggles in the video, and the document says so).
# docs/getting-started.html quotes the first cycle's frames and the mean durations: update it
# when you change these numbers.
# ---------------------------------------------------------------------------------------------
FPS=30
LEAD_IN=15                       # right hand rests before the first reach
REACH=(28 30 33 27 31 29)        # empty hand travels from the bin to the tray
GRASP=(14 12 22 15 13 16)        # hand closes on the part (turns orange)
MOVE=(38 41 37 43 39 40)         # hand carries the part to the bin
RELEASE=(11 12 10 13 12 11)      # hand opens (turns blue), the part drops into the bin
IDLE=(44 40 33 37 40 39)         # hand rests above the bin (no element: Null)
SNAG_CYCLE=3                     # the cycle with the long grasp (1-based)
LEFT_HOLD_DELAY=5                # left hand takes the bin this long after the grasp begins ...
LEFT_HOLD_AFTER=8                # ... and lets go this long after the release ends

CYCLES=${#REACH[@]}

# Start frame of every phase of every cycle: reach R0, grasp G0, move M0, release L0, idle I0.
R0=() G0=() M0=() L0=() I0=()
f=$LEAD_IN
for ((c = 0; c < CYCLES; c++)); do
  R0[c]=$f
  G0[c]=$((R0[c] + REACH[c]))
  M0[c]=$((G0[c] + GRASP[c]))
  L0[c]=$((M0[c] + MOVE[c]))
  I0[c]=$((L0[c] + RELEASE[c]))
  f=$((I0[c] + IDLE[c]))
done
FRAMES=$f                        # 825 frames = 27.5 s

# ---------------------------------------------------------------------------------------------
# The document. Format "Motion Analysis File 3": CR LF after every line, counts on lines of
# their own, element lines "Name<TAB>Colour<TAB>Key<TAB>Magnitude<TAB>Unit", breakpoint lines
# "%8.8d %2d" (frame, blank, element index in two characters), an optional blank + annotation.
# Element index 99 is Null (no element going on).
# ---------------------------------------------------------------------------------------------
colour() { echo $(($1 + 256 * $2 + 65536 * $3)); } # red, green, blue -> 0x00BBGGRR
NULL=99

write_doc() {
  local out=$1 c
  {
    line() { printf '%s\r\n' "$1"; }
    element() { printf '%s\t%d\t%d\t%1.3f\t%s\r\n' "$@"; }
    # The program counts the pictures of a video from 1: picture index n is frame n + 1.
    bk() { # picture index, element index [, annotation]
      if [ $# -gt 2 ]; then printf '%08d %2d %s\r\n' $(($1 + 1)) "$2" "$3"
      else printf '%08d %2d\r\n' $(($1 + 1)) "$2"; fi
    }

    line "Motion Analysis File 3"
    line 2
    line "Right Hand|N"
    line "Left Hand|N"

    # Right Hand: keys R, G, M, L (virtual-key codes 82, 71, 77, 76); the magnitude is the load
    # in the hand, so the magnitude report shows when the part is carried.
    line 4
    element Reach "$(colour 70 130 230)" 82 0 kg
    element Grasp "$(colour 240 140 30)" 71 0.35 kg
    element Move "$(colour 46 158 68)" 77 0.35 kg
    element Release "$(colour 160 80 200)" 76 0.35 kg
    line $((CYCLES * 5))
    for ((c = 0; c < CYCLES; c++)); do
      if ((c == 0)); then bk "${R0[c]}" 0 "first cycle"; else bk "${R0[c]}" 0; fi
      if ((c + 1 == SNAG_CYCLE)); then bk "${G0[c]}" 1 "part caught on tray edge"
      else bk "${G0[c]}" 1; fi
      bk "${M0[c]}" 2
      bk "${L0[c]}" 3
      bk "${I0[c]}" $NULL
    done

    # Left Hand: keypad 1 and 2 (virtual-key codes 97, 98); Hold carries the bin's weight.
    line 2
    element Hold "$(colour 176 58 58)" 97 1.2 kg
    element Idle "$(colour 154 166 184)" 98 0 kg
    line $((1 + CYCLES * 2))
    bk 0 1
    for ((c = 0; c < CYCLES; c++)); do
      bk $((G0[c] + LEFT_HOLD_DELAY)) 0
      bk $((I0[c] + LEFT_HOLD_AFTER)) 1
    done
  } >"$out"
}

# ---------------------------------------------------------------------------------------------
# The video. Layout of the 640x360 picture, in pixels (x right, y down, positions are top-left
# corners): the bin in the middle, the parts tray on the right, the left hand's rest on the left.
# ---------------------------------------------------------------------------------------------
W=640 H=360
HAND=56 PART=28
BIN_X=240 BIN_Y=150 BIN_W=140 BIN_H=120 WALL=6
TRAY_X=470 TRAY_Y=170 TRAY_W=120 TRAY_H=70
TRAY_PART_X=$((TRAY_X + (TRAY_W - PART) / 2 + 1)) TRAY_PART_Y=$((TRAY_Y + (TRAY_H - PART) / 2))
R_REST_X=282 R_REST_Y=80                                  # right hand above the bin opening
R_TRAY_X=$((TRAY_PART_X - (HAND - PART) / 2))             # right hand over the tray's part
R_TRAY_Y=$((TRAY_PART_Y - (HAND - PART) / 2))
L_REST_X=80 L_REST_Y=230                                  # left hand at rest
L_HOLD_X=$((BIN_X - HAND - 2)) L_HOLD_Y=170               # left hand against the bin's wall
ARC=40                                                    # hand lifts this much mid-travel
SNAG=6                                                    # jiggle of the caught grasp

# Parts land side by side on the bin's floor, four to a row.
slot_x() { echo $((BIN_X + WALL + 4 + 31 * ($1 % 4))); }
slot_y() { echo $((BIN_Y + BIN_H - WALL - PART - 2 - 30 * ($1 / 4))); }

# Colours of the shapes (0xRRGGBB).
C_TABLE=0xE6E1D6 C_TRAY=0x8A8A8A C_PART=0x2E9E44 C_BIN=0x7A5230
C_HAND_OPEN=0x3B6FD8 C_HAND_CLOSED=0xF08C1E C_LEFT_REST=0x9AA6B8 C_LEFT_HOLD=0xB03A3A

# Expression helpers, in frame numbers; between() includes both ends.
# Which shape shows is decided by enable= expressions, which count frames in n. Positions are
# overlay x/y expressions, whose own n runs one frame ahead of the enable= count, so they
# count frames from the time instead: F = round(t * 30), exact at a constant frame rate.
F="round(t*$FPS)"
in_phase() { printf 'between(n,%d,%d)' "$1" $(($2 - 1)); }        # for enable=
at() { printf 'between(%s,%d,%d)' "$F" "$1" $(($2 - 1)); }         # for x= and y=
# p(a, b): progress through the phase from frame a to frame b - 1, reaching 1 on its last
# frame, so a hand arrives on the last frame of a travel and changes colour on the first frame
# of the next element: the frame where the document puts the breakpoint.
p() { printf '((%s-%d+1)/%d)' "$F" "$1" $(($2 - $1)); }
term() { printf '+%s*(%s)' "$(at "$1" "$2")" "$3"; } # a phase's value, 0 outside the phase

rx=$R_REST_X ry=$R_REST_Y       # right hand position
closed=0                        # right hand holds a part (grasp and move)
carried=0                       # the tray is empty (grasp to end of release)
drop_x=0 drop_y=0 dropping=0    # the part falling into the bin during release
left_hold=0                     # left hand holds the bin
dx=$((R_TRAY_X - R_REST_X)) dy=$((R_TRAY_Y - R_REST_Y))
for ((c = 0; c < CYCLES; c++)); do
  r=${R0[c]} g=${G0[c]} m=${M0[c]} l=${L0[c]} i=${I0[c]}
  # reach: rest -> tray along an arc; grasp: at the tray; move: tray -> rest along an arc
  jiggle=0
  if ((c + 1 == SNAG_CYCLE)); then jiggle="$SNAG*sin(2*PI*($F-$g)/8)"; fi
  rx+=$(term "$r" "$g" "$dx*$(p "$r" "$g")")$(term "$g" "$m" "$dx+$jiggle")
  rx+=$(term "$m" "$l" "$dx*(1-$(p "$m" "$l"))")
  ry+=$(term "$r" "$g" "$dy*$(p "$r" "$g")-$ARC*sin(PI*$(p "$r" "$g"))")$(term "$g" "$m" "$dy")
  ry+=$(term "$m" "$l" "$dy*(1-$(p "$m" "$l"))-$ARC*sin(PI*$(p "$m" "$l"))")
  closed+="+$(in_phase "$g" "$l")"
  carried+="+$(in_phase "$g" "$i")"
  # release: the part falls from the open hand into its slot in the bin
  px=$((R_REST_X + (HAND - PART) / 2)) py=$((R_REST_Y + (HAND - PART) / 2))
  sx=$(slot_x "$c") sy=$(slot_y "$c")
  drop_x+=$(term "$l" "$i" "$px+($sx-$px)*$(p "$l" "$i")")
  drop_y+=$(term "$l" "$i" "$py+($sy-$py)*$(p "$l" "$i")")
  dropping+="+$(in_phase "$l" "$i")"
  left_hold+="+$(in_phase $((g + LEFT_HOLD_DELAY)) $((i + LEFT_HOLD_AFTER)))"
done

# The parts already in the bin: one box per cycle, shown from the end of that cycle's release.
bin_parts=""
for ((c = 0; c < CYCLES; c++)); do
  bin_parts+="drawbox=x=$(slot_x "$c"):y=$(slot_y "$c"):w=$PART:h=$PART:color=$C_PART:t=fill"
  bin_parts+=":enable='gte(n,${I0[c]})',"
done

label="drawtext=fontfile=$font:fontcolor=0x333333:fontsize=14"
seconds=$(printf '%d.%03d' $((FRAMES / FPS)) $(((FRAMES % FPS) * 1000 / FPS)))
src="r=$FPS:d=$seconds"

graph="
color=c=$C_TABLE:s=${W}x$H:$src [table];
color=c=$C_HAND_OPEN:s=${HAND}x$HAND:$src,
  drawtext=fontfile=$font_bold:fontcolor=white:fontsize=24:text=R:x=(w-tw)/2:y=(h-th)/2 [open];
color=c=$C_HAND_CLOSED:s=${HAND}x$HAND:$src,
  drawbox=x=$(((HAND - PART) / 2)):y=$(((HAND - PART) / 2)):w=$PART:h=$PART:color=$C_PART:t=fill,
  drawtext=fontfile=$font_bold:fontcolor=white:fontsize=24:text=R:x=(w-tw)/2:y=(h-th)/2 [closed];
color=c=$C_PART:s=${PART}x$PART:$src [part];
color=c=$C_LEFT_REST:s=${HAND}x$HAND:$src,
  drawtext=fontfile=$font_bold:fontcolor=white:fontsize=24:text=L:x=(w-tw)/2:y=(h-th)/2 [lrest];
color=c=$C_LEFT_HOLD:s=${HAND}x$HAND:$src,
  drawtext=fontfile=$font_bold:fontcolor=white:fontsize=24:text=L:x=(w-tw)/2:y=(h-th)/2 [lhold];

[table]
  drawbox=x=$TRAY_X:y=$TRAY_Y:w=$TRAY_W:h=$TRAY_H:color=$C_TRAY:t=fill,
  drawbox=x=$TRAY_PART_X:y=$TRAY_PART_Y:w=$PART:h=$PART:color=$C_PART:t=fill:enable='not($carried)',
  drawbox=x=$BIN_X:y=$BIN_Y:w=$BIN_W:h=$BIN_H:color=$C_BIN:t=$WALL,
  $bin_parts
  $label:text=parts:x=$((TRAY_X + 40)):y=$((TRAY_Y + TRAY_H + 8)),
  $label:text=bin:x=$((BIN_X + 58)):y=$((BIN_Y + BIN_H + 8)),
  $label:text='Assembly example (seen from above)':x=10:y=10,
  $label:text='R right hand   L left hand':x=10:y=h-th-10,
  $label:text='Frame# %{eif\:n+1\:d\:8}':x=w-tw-10:y=h-th-10
  [scene];
[scene][lrest] overlay=x=$L_REST_X:y=$L_REST_Y:enable='not($left_hold)' [s1];
[s1][lhold]    overlay=x=$L_HOLD_X:y=$L_HOLD_Y:enable='$left_hold' [s2];
[s2][open]     overlay=x='$rx':y='$ry':enable='not($closed)' [s3];
[s3][closed]   overlay=x='$rx':y='$ry':enable='$closed' [s4];
[s4][part]     overlay=x='$drop_x':y='$drop_y':enable='$dropping',
  format=yuv420p [out]
"

if stale "$doc"; then
  mkdir -p examples
  write_doc "$doc.tmp"
  mv -f "$doc.tmp" "$doc"
  echo "Wrote $doc"
fi

if stale "$video"; then
  command -v ffmpeg >/dev/null || { echo "ffmpeg is missing (apt-get install ffmpeg)" >&2; exit 1; }
  [ -r "$font" ] || { echo "$font is missing (apt-get install fonts-dejavu-core)" >&2; exit 1; }
  mkdir -p examples
  tmp=examples/.assembly.tmp.mp4
  trap 'rm -f "$tmp"' EXIT
  # Short keyframe interval (1 s, no B-frames): stepping backwards in the program stays quick.
  ffmpeg -hide_banner -loglevel error -nostdin -y \
    -filter_complex "$graph" -map '[out]' -frames:v "$FRAMES" -an \
    -c:v libx264 -preset veryfast -crf 20 -g "$FPS" -bf 0 -pix_fmt yuv420p \
    -movflags +faststart "$tmp"
  mv -f "$tmp" "$video"
  echo "Wrote $video ($FRAMES frames at $FPS per second)"
fi
