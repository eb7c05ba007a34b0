#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes a picture of the real program under Xvfb, for the README:
#   tools/screenshot.sh [board|hint|statistics] [output.png]
# board: the dealt board; hint: the board with a hint shown (H); statistics:
# the "Statystyki" window over a made-up history of 240 games.
# Needs the build and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-board}
case $what in
board | hint | statistics) ;;
*)
    echo "usage: tools/screenshot.sh [board|hint|statistics] [output.png]" >&2
    exit 2
    ;;
esac
out=${2:-docs/$what.png}
work=$(mktemp -d)
xvfb_pid=""
game=""
trap 'kill $game $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
source tests/common/xvfb.sh
start_xvfb
cp build/src/tarvik "$work/"
if [ "$what" = statistics ]; then
    # A player who wins now and then: scores around the high twenties, a run
    # of wins at the end, the deal's best known for most games.
    python3 - "$work/Tarvik.history" <<'PY'
import datetime, random, sys
random.seed(34)
when = datetime.datetime(2026, 11, 2, 18, 0, tzinfo=datetime.timezone(datetime.timedelta(hours=1)))
with open(sys.argv[1], "w") as out:
    for i in range(240):
        when += datetime.timedelta(minutes=random.randint(3, 40))
        winnable = random.random() < 0.5
        won = (winnable and random.random() < 0.12) or i >= 237
        score = 48 if won else max(0, min(47, int(random.gauss(27, 8))))
        best = 48 if won or winnable else random.randint(score, 47)
        fields = [when.isoformat(), f"deal={random.getrandbits(32)}", "dealt=any",
                  f"score={score}", f"takebacks={random.choice([0, 0, 0, 1, 2])}", "hints=0"]
        if random.random() < 0.9 or won:
            fields.append(f"best={best}")
        out.write(" ".join(fields) + "\n")
PY
fi
HOME=$work ${FAKETIME_AT:+faketime "$FAKETIME_AT"} "$work/tarvik" >/dev/null 2>&1 &
game=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tarvik$' | head -n 1)
sleep 1
case $what in
hint)
    xdotool windowfocus --sync "$window"
    xdotool key h
    sleep 1.6
    ;;
statistics)
    xdotool windowfocus --sync "$window"
    xdotool key F3
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Statystyki$' | head -n 1)
    sleep 1.5
    ;;
*) sleep 0.5 ;;
esac
# The screen's own pixels over the window, so that a tooltip over it shows.
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
echo "wrote $out"
