#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays the real program on a virtual X display: deal from the stock, click a
# column, "Nowa gra", then "Koniec"; the program must end by itself and leave
# its results in Tarvik.tvk beside the copy it was started from. Then starts it
# once more on a 1280 x 720 display, where the window must move up to fit, and
# ends it with "Koniec". Last, plays a known deal (a frozen clock) from the
# keyboard alone and ends it with Enter on the focused "Koniec": the score it
# records must be the one the rules give for those keys (keyplay).
set -euo pipefail
program=$1
keyplay=${2:-}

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

source "$(dirname "$0")/../common/xvfb.sh"
start_xvfb || fail "Xvfb did not start"

mkdir "$work/game" "$work/home"
chmod 700 "$work/home"
cp "$program" "$work/game/tarvik"

# Starts the copy in the game folder and finds its window: sets game_pid,
# window, X, Y, WIDTH and HEIGHT.
start_game() {
    # No session bus: nothing is looked for or started on the display for one.
    HOME="$work/home" XDG_RUNTIME_DIR="$work/home" QT_QPA_PLATFORM=xcb \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$@" "$work/game/tarvik" \
        >"$work/game.log" 2>&1 &
    game_pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tarvik$' | head -n 1) ||
        fail "no window titled Tarvik appeared ($(cat "$work/game.log"))"
    sleep 0.5 # let the window settle at its place
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "window $window at $X,$Y size ${WIDTH}x$HEIGHT"
    [ "$WIDTH" = 563 ] && [ "$HEIGHT" = 444 ] || fail "the window is ${WIDTH}x$HEIGHT, not 563x444"
}

# Waits for the program to end by itself after "Koniec".
await_end() {
    for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$game_pid" 2>/dev/null && fail "the program is still running after Koniec"
    wait "$game_pid" || fail "the program ended with status $? ($(cat "$work/game.log"))"
    game_pid=""
}

click() { # x y inside the window
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.6
}

start_game
sleep 1
click 300 30  # the stock: four cards are dealt
click 30 60   # column 1
sleep 1.2     # the score label follows within a second
click 273 428 # "Nowa gra": the game is recorded, a new one dealt
sleep 1.2
click 515 428 # "Koniec"

await_end

results="$work/game/Tarvik.tvk"
[ -f "$results" ] || fail "no Tarvik.tvk beside the program"
echo "Tarvik.tvk:"; od -c "$results" | head -n 8
python3 - "$results" <<'PY' || fail "Tarvik.tvk does not hold the expected lines"
import re, sys
data = open(sys.argv[1], "rb").read()
assert data.endswith(b"\r\n"), "the last line must end with CR LF"
lines = data[:-2].split(b"\r\n")
assert all(b"\r" not in l and b"\n" not in l for l in lines), "bare CR or LF"
assert 1 <= len(lines) <= 2, lines
for l in lines:
    assert re.fullmatch(rb"0[0-4][0-9] = Vav[0-9]{1,2}", l), l
assert any(l.startswith(b"000 = ") for l in lines), "the new game's 0 was not recorded"
PY

# A 1280 x 720 screen: the window keeps its left edge and moves up just enough.
# There the missing-name box must open centred on the screen.
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
XVFB_SCREEN=1280x720x24 start_xvfb || fail "the 1280 x 720 Xvfb did not start"
start_game
[ "$X" = 522 ] && [ $((Y + HEIGHT)) -le 720 ] && [ $((Y + HEIGHT)) -ge 716 ] ||
    fail "on a 1280 x 720 screen the window is at $X,$Y"
click 273 428                    # "Nowa gra": the name box can be typed into now
click 170 418                    # the name box
xdotool key ctrl+a BackSpace
click 273 428                    # "Nowa gra" without a name: the box
box=$(xdotool search --onlyvisible --name '^Tarvik$' | grep -vx "$window" | head -n 1) ||
    fail "no missing-name box"
eval "$(xdotool getwindowgeometry --shell "$box")"
echo "missing-name box at $X,$Y size ${WIDTH}x$HEIGHT"
cx=$((2 * X + WIDTH - 1280))
cy=$((2 * Y + HEIGHT - 720))
[ "${cx#-}" -le 2 ] && [ "${cy#-}" -le 2 ] || fail "the box is off the screen's centre by $cx/2,$cy/2"
xdotool key Return
sleep 0.6
click 170 418
xdotool type Vav5
click 515 428 # "Koniec", now on the screen
await_end

# The keyboard alone, on the deal of 12:00:00.000 UTC (seed 43200000).
[ -n "$keyplay" ] || { echo "PASS"; exit 0; }
rm -f "$work/game/Tarvik.tvk"
# (A sanitizer build lets the clock library load before its own runtime.)
start_game env TZ=UTC FAKETIME="2026-12-16 12:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    LD_PRELOAD="$(dpkg -L libfaketime | grep -m1 'libfaketime.so.1$')"
xdotool mousemove --window "$window" 300 250 # without a window manager the keys follow the pointer
keys=(5 5 5 1 2 3 4 c1 c2 c3 c4 1 2 3 4 z 5 5 1 2 3 4 z z 2)
for k in "${keys[@]}"; do
    case $k in
    c?) xdotool key "ctrl+${k#c}" ;;
    z) xdotool key ctrl+z ;;
    *) xdotool key "$k" ;;
    esac
    sleep 0.15
done
sleep 3 # the score label follows within a second, on a loaded machine too
xdotool key Return # "Koniec" has the focus from the start
await_end
expected=$("$keyplay" 43200000 "${keys[@]}")
line=$(printf '%03d = Vav0' "$expected")
echo "keyboard game: expected \"$line\", file: $(od -c "$work/game/Tarvik.tvk" | head -n 2)"
grep -qx "$line"$'\r' "$work/game/Tarvik.tvk" || fail "the keyboard game did not record $line"
echo "PASS"
