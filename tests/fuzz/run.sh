#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets of the results reader and of the history reader
# with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# (build-fuzz/), and runs each for SECONDS (60 unless told) from its seed
# corpus. Fails when one finds an input that crashes or breaks the reader's
# promises; that input is left in build-fuzz/ as crash-*.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
bash tools/setup.sh

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DTARVIK_FUZZ=ON -DTARVIK_SANITIZE=ON -DTARVIK_BUILD_TESTS=OFF
cmake --build build-fuzz --target fuzz_scorefile fuzz_history

# New inputs go to a corpus of the build's own; the seeds stay as they are.
mkdir -p build-fuzz/corpus build-fuzz/corpus-history
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cd build-fuzz
./tests/fuzz/fuzz_scorefile -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
    corpus ../tests/fuzz/corpus
./tests/fuzz/fuzz_history -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
    corpus-history ../tests/fuzz/corpus-history
