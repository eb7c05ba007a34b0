#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Tarvik and runs every benchmark, each figure against its floor
# measured in the same run: bash bench/run.sh [DEALS]
set -euo pipefail
cd "$(dirname "$0")/.."
deals=${1:-1000}
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build >/dev/null

QT_QPA_PLATFORM=offscreen build/bench/bench_startup
build/bench/bench_repaint 2>/dev/null
if command -v valgrind >/dev/null; then
    # Instruction counts: steady where wall time on a shared machine is not.
    out=$(mktemp -d)
    valgrind --tool=callgrind --callgrind-out-file="$out/cg.%p" build/bench/bench_repaint \
        >/dev/null 2>&1
    for f in "$out"/cg.*.*; do
        printf '%s %s\n' "$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")" \
            "$(sed -n 's/^totals: //p' "$f")"
    done | sort | awk '{ n[$1] = $2 } END {
        for (r in n) if (r ~ /^board/) { f = r; sub(/^board/, "floor", f)
            printf "repaint %s: %.2f times the floor in instructions (%d vs %d)\n",
                substr(r, 7), n[r] / n[f], n[r], n[f] } }'
    rm -rf "$out"
fi
build/bench/bench_rules
build/bench/bench_merge 2>/dev/null
build/bench/bench_history
build/bench/bench_deals
taskset -c 0 build/bench/bench_hint 200
bash bench/idle_memory.sh build 30
build/bench/bench_answer 1 200 256 --today | tail -4
build/src/odds/odds "$deals"
