#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The answer at the end of a hard deal: starts the real program under Xvfb on
# a D-Bus session of its own with the AT-SPI bus, as a11y.sh does, and lets
# hard.py play a deal whose first position takes seconds to search, from the
# keyboard at a player's pace. keyplay gives the score those keys reach.
set -euo pipefail
program=$1
keyplay=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${TARVIK_A11Y_SESSION:-}" ]; then
    exec env TARVIK_A11Y_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

source "$here/../common/xvfb.sh"
start_xvfb || fail "Xvfb did not start"
mkdir "$work/game" "$work/home"
chmod 700 "$work/home"
cp "$program" "$work/game/tarvik"
HOME="$work/home" XDG_RUNTIME_DIR="$work/home" QT_QPA_PLATFORM=xcb \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$work/game/tarvik" >"$work/game.log" 2>&1 &
game_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tarvik$' | head -n 1) ||
    fail "no window titled Tarvik appeared"
/usr/bin/python3 "$here/hard.py" "$window" "$keyplay" ||
    fail "the answer at the end (game log: $(cat "$work/game.log"))"
