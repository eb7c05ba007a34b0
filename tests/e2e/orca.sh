#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program as a blind player meets it: Orca, the screen reader, runs
# against it on a virtual display and what Orca says is read from its debug
# log. orca.sh PROGRAM [ORCA.PY ARGUMENTS...]
#
# Everything lives in a temporary home: a D-Bus session of its own with the
# accessibility bus, Xvfb, openbox (without a window manager the focus never
# comes back to the main window after a dialog closes), speech-dispatcher
# speaking through ALSA into a null device (its default pulse output stops
# answering and Orca hangs at its start), Orca, and the game on a frozen
# clock, so the deal is known (TARVIK_ORCA_TIME, 12:00:02 unless given).
# Then orca.py presses the keys and checks what was said (its arguments:
# see there). Every process started here is stopped at the end, pass or fail.
# When Orca cannot run on this machine the test is skipped (status 77).
set -euo pipefail
program=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

if [ -z "${TARVIK_ORCA_SESSION:-}" ]; then
    for tool in orca speech-dispatcher openbox dbus-run-session Xvfb xdotool xdpyinfo script; do
        command -v "$tool" >/dev/null || skip "$tool is not installed"
    done
    faketime_lib=$(dpkg -L libfaketime 2>/dev/null | grep -m1 'libfaketime.so.1$') ||
        skip "libfaketime is not installed"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir -m 700 "$work/home" "$work/run"
    # The session bus and all it starts (the accessibility bus, dconf) see
    # the temporary home, never the user's.
    status=0
    env -u LANGUAGE -u SESSION_MANAGER -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS \
        LANG=C.UTF-8 LC_ALL=C.UTF-8 HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
        XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
        XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state" \
        TARVIK_ORCA_SESSION="$work" TARVIK_FAKETIME_LIB="$faketime_lib" \
        dbus-run-session -- bash "$0" "$program" "$@" </dev/null || status=$?
    exit "$status"
fi

work=$TARVIK_ORCA_SESSION
log="$work/orca.log"
pids=() # started here, stopped in reverse order
alive() {
    local p
    for p; do kill -0 "$p" 2>/dev/null && return 0; done
    return 1
}
# Stops a process and its children: politely, then for good after a second.
stop() {
    local these
    mapfile -t these < <(echo "$1"; pgrep -P "$1")
    kill -TERM "${these[@]}" 2>/dev/null || true
    for _ in $(seq 10); do
        alive "${these[@]}" || break
        sleep 0.1
    done
    kill -KILL "${these[@]}" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[i]}"; done
}
trap cleanup EXIT

# Waits up to $2 seconds for a line matching the extended regex $1 in Orca's
# log, while process $3 runs. Orca writes it to a terminal (script's), so
# each line comes at once rather than in blocks of 8 KiB.
await_log() {
    for _ in $(seq $(($2 * 10))); do
        grep -Eq -- "$1" "$log" 2>/dev/null && return 0
        kill -0 "$3" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

source "$here/../common/xvfb.sh"
start_xvfb || fail "Xvfb did not start"
pids+=("$xvfb_pid")
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)

mkdir -p "$HOME/.config/speech-dispatcher" "$XDG_RUNTIME_DIR/speech-dispatcher"
cat >"$HOME/.config/speech-dispatcher/speechd.conf" <<'END'
AudioOutputMethod "alsa"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
END
echo 'pcm.!default { type null }' >"$HOME/.asoundrc"
speech-dispatcher --run-single --timeout 0 --communication-method unix_socket \
    --socket-path "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" \
    >"$work/speechd.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    [ -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" ] && break
    sleep 0.1
done

# Orca will not start while another process of this user is named orca, on
# any display, and it names itself so (through setproctitle when it can
# import it). Run by its interpreter (the one its first line names), with a
# setproctitle that does nothing, it keeps the interpreter's name: two such
# tests leave each other alone, and a player's own Orca still comes first.
orca=$(command -v orca)
interpreter=$(sed -n '1s/^#! *//p' "$orca")
mkdir "$work/python"
echo 'def setproctitle(name): pass' >"$work/python/setproctitle.py"
script --quiet --flush --return --command \
    "env PYTHONPATH='$work/python' $interpreter $orca --debug-file /dev/tty" "$log" \
    >/dev/null 2>&1 &
pids+=($!)
await_log "SPEECH OUTPUT: 'Screen reader on" 20 "$!" ||
    skip "Orca did not start within 20 s: $(grep -v -e '^Script ' -e '^[[:space:]]*$' "$log" |
        tail -n 1 | tr -d '\r')"

mkdir "$work/game"
cp "$program" "$work/game/tarvik"
# No forced accessibility: the program must notice the screen reader itself.
# (A sanitizer build lets the clock library load before its own runtime.)
env TZ=UTC FAKETIME="2026-12-16 ${TARVIK_ORCA_TIME:-12:00:02}" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    LD_PRELOAD="$TARVIK_FAKETIME_LIB" QT_QPA_PLATFORM=xcb \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    "$work/game/tarvik" >"$work/game.log" 2>&1 &
pids+=($!)
timeout 30 xdotool search --sync --onlyvisible --name '^Tarvik$' >/dev/null ||
    fail "no window titled Tarvik appeared ($(cat "$work/game.log"))"

python3 "$here/orca.py" "$log" "$@"
