#!/usr/bin/env bash
# Takes a screenshot of the real program's dealt board under Xvfb, for the
# README: tools/screenshot.sh [output.png]. Needs the build and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/board.png}
display=:77
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $game $xvfb 2>/dev/null || true' EXIT
sleep 1
work=$(mktemp -d)
cp build/src/tarvik "$work/"
DISPLAY=$display HOME=$work "$work/tarvik" >/dev/null 2>&1 &
game=$!
window=$(DISPLAY=$display timeout 20 xdotool search --sync --onlyvisible --name '^Tarvik$' | head -n 1)
sleep 1.5
DISPLAY=$display import -window "$window" "$out"
echo "wrote $out"
