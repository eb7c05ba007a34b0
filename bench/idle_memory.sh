#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Idle and memory: the CPU time the running game uses over SECONDS of idling
# (timer 1 and the stock animation), and its peak resident size, each against
# the bare Qt window of the start-up benchmark. bench/idle_memory.sh BUILD [SECONDS]
set -euo pipefail
build=$1
seconds=${2:-30}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen HOME=$work XDG_RUNTIME_DIR=$work
chmod 700 "$work"

cpu_ns() { cut -d' ' -f1 "/proc/$1/schedstat"; } # time on a core, in nanoseconds
peak_kib() { awk '/^VmHWM/ {print $2}' "/proc/$1/status"; }

measure() { # name command...
    local name=$1
    shift
    "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep 2 # started, painted, settled
    local before
    before=$(cpu_ns "$pid")
    sleep "$seconds"
    local after peak
    after=$(cpu_ns "$pid")
    peak=$(peak_kib "$pid")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$name $(( (after - before) / 1000 )) $peak"
}

cp "$build/src/tarvik" "$work/"
read -r _ game_us game_kib < <(measure game "$work/tarvik")
read -r _ bare_us bare_kib < <(measure bare "$build/bench/bench_probe_bare" --stay)
awk -v g="$game_us" -v b="$bare_us" -v s="$seconds" 'BEGIN {
    printf "idle: game %.1f ms of CPU in %d s = %.3f%% of a core (target < 0.1%%); bare window %.1f ms\n",
        g / 1000, s, g / 10000 / s, b / 1000 }'
awk -v g="$game_kib" -v b="$bare_kib" 'BEGIN {
    printf "memory: game peak %.1f MiB, bare window %.1f MiB: %.1f MiB more (target <= 10)\n",
        g / 1024, b / 1024, (g - b) / 1024 }'
