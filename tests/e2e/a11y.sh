#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program as a screen reader meets it: starts it under Xvfb on a
# D-Bus session of its own with the AT-SPI bus, then runs a check over the
# accessible tree with pyatspi:
#   a11y.sh PROGRAM [CHECK.py [ARGS...]]
# CHECK.py gets the window's id and ARGS. a11y.py (the default) reads the
# board, deals with the key 5 and checks that the stock's new description
# is announced; hard.py plays a deal whose first position takes seconds to
# search, from the keyboard at a player's pace, and checks the answer at
# the end (ARGS: keyplay, which gives the score those keys reach).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${TARVIK_A11Y_SESSION:-}" ]; then
    exec env TARVIK_A11Y_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi
program=$1
check=${2:-a11y.py}
shift $(($# < 2 ? $# : 2))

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
/usr/bin/python3 "$here/$check" "$window" "$@" ||
    fail "$check (game log: $(cat "$work/game.log"))"
