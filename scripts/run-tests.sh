#!/usr/bin/env bash
# Installs what is missing, then:
#  - builds everything at the run command's optimisation level (RelWithDebInfo:
#    -O2) and runs every test headless against that build (build/check);
#  - builds the core library, the local API server and their tests again with
#    AddressSanitizer and UndefinedBehaviorSanitizer and runs those tests
#    (build/sanitize): the readers of outside input, the outbox and the store;
#  - runs each fuzz target briefly (scripts/run-fuzz.sh).
# Both builds compile in batches of files (unity builds). Each phase prints its
# wall time and the CPU time (user and system) of everything it ran.
set -euo pipefail
cd "$(dirname "$0")/.."

ticks_per_second=$(getconf CLK_TCK)
# CPU time, in clock ticks, of this shell and of every child it has waited for.
cpu_ticks() {
    local stat
    stat=$(</proc/$$/stat)
    stat=${stat##*) }
    # shellcheck disable=SC2086
    set -- $stat
    echo $((${12} + ${13} + ${14} + ${15}))
}

phase_name=""
phase_start=$SECONDS
phase_cpu=0
summary=()
# Ends the phase under way (printing its wall and CPU seconds) and starts the
# next one.
phase() {
    if [[ -n "$phase_name" ]]; then
        local wall=$((SECONDS - phase_start))
        local cpu=$((($(cpu_ticks) - phase_cpu) / ticks_per_second))
        echo "== phase '$phase_name' took $wall s (CPU $cpu s)"
        summary+=("$(printf '%-18s %6d s wall %7d s CPU' "$phase_name" "$wall" "$cpu")")
    fi
    phase_name=${1:-}
    phase_start=$SECONDS
    phase_cpu=$(cpu_ticks)
    if [[ -n "$phase_name" ]]; then
        echo "== phase '$phase_name'"
    else
        echo "== phases, on $(nproc) cores:"
        printf '   %s\n' "${summary[@]}"
    fi
}

phase packages
scripts/install-deps.sh
# nproc follows the cores the run may use (taskset, cgroups).
jobs=$(nproc)

export QT_QPA_PLATFORM=offscreen

phase build
cmake -S . -B build/check -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVANE_CHECK_BUILD=ON \
    -DKESTROVANE_UNITY=ON -DKESTROVANE_BENCH=ON
cmake --build build/check -j "$jobs"

phase tests
ctest --test-dir build/check --output-on-failure -j "$jobs"

phase "sanitizer build"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVANE_SANITIZE=ON \
    -DKESTROVANE_UNITY=ON -DKESTROVANE_WIDGETS=OFF -DKESTROVANE_BENCH=OFF
cmake --build build/sanitize -j "$jobs"

phase "sanitizer tests"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

# The readers of outside input under libFuzzer, a few seconds each (clang only).
phase fuzz
KESTROVANE_FUZZ_JOBS="$jobs" scripts/run-fuzz.sh
phase
