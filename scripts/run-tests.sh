#!/usr/bin/env bash
# Installs what is missing, builds everything at the run command's optimised
# level (RelWithDebInfo: -O2 -g) with AddressSanitizer and
# UndefinedBehaviorSanitizer, so the tests run the code as it ships, runs
# every test headless, then runs each fuzz target briefly. Each phase prints
# how long it took.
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
cmake -S . -B build/check -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVANE_SANITIZE=ON -DKESTROVANE_BENCH=ON
cmake --build build/check -j "$jobs"

phase tests
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/check --output-on-failure -j "$jobs" --timeout 300

# The readers of outside input under libFuzzer, a few seconds each (clang only).
phase fuzz
KESTROVANE_FUZZ_JOBS="$jobs" scripts/run-fuzz.sh
phase
