#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test headless, then builds the app and
# the local server as the run command does, then runs each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTROVANE_SANITIZE=ON -DKESTROVANE_BENCH=ON
cmake --build build/test -j "$jobs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 300
# The optimised build of the run command: GCC warns about some code only at -O2.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVANE_TESTS=OFF -DKESTROVANE_BENCH=OFF
cmake --build build/release -j "$jobs" --target kestrovane kestrovane-local-api
# The readers of outside input under libFuzzer, a few seconds each (clang only).
KESTROVANE_FUZZ_JOBS="$jobs" scripts/run-fuzz.sh
