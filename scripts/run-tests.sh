#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test headless, then builds the app and
# the local server as the run command does, then runs each fuzz target briefly.
# Each phase prints how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."

phase_name=""
phase_start=$SECONDS
# Ends the phase under way (printing its seconds) and starts the next one.
phase() {
    if [[ -n "$phase_name" ]]; then
        echo "== phase '$phase_name' took $((SECONDS - phase_start)) s"
    fi
    phase_name=${1:-}
    phase_start=$SECONDS
    if [[ -n "$phase_name" ]]; then
        echo "== phase '$phase_name'"
    fi
}

phase packages
scripts/install-deps.sh
jobs=$(nproc)

phase "sanitizer build"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTROVANE_SANITIZE=ON -DKESTROVANE_BENCH=ON
cmake --build build/test -j "$jobs"

phase tests
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 300

# The optimised build of the run command, without sanitizers: GCC warns about
# some code only there.
phase "optimised build"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVANE_TESTS=OFF -DKESTROVANE_BENCH=OFF
cmake --build build/release -j "$jobs" --target kestrovane kestrovane-local-api

# The readers of outside input under libFuzzer, a few seconds each (clang only).
phase fuzz
KESTROVANE_FUZZ_JOBS="$jobs" scripts/run-fuzz.sh
phase
