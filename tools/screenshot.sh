#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes a screenshot of the real program's dealt board under Xvfb, for the
# README: tools/screenshot.sh [output.png]. Needs the build and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/board.png}
work=$(mktemp -d)
xvfb_pid=""
game=""
trap 'kill $game $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
source tests/common/xvfb.sh
start_xvfb
cp build/src/tarvik "$work/"
HOME=$work "$work/tarvik" >/dev/null 2>&1 &
game=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tarvik$' | head -n 1)
sleep 1.5
import -window "$window" "$out"
echo "wrote $out"
