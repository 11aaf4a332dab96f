#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang in their own build directory and
# runs them from the seeds in fuzz/seeds/<target>, KESTROVANE_FUZZ_JOBS at a
# time: all of them together within KESTROVANE_FUZZ_TOTAL_SECONDS (40 by
# default, shared out among the targets), or each for KESTROVANE_FUZZ_SECONDS
# when that is set (for longer runs). A crash or a broken property fails the
# run, and the input that caused it is printed (hex and base64) so it can be
# replayed:
#   build/fuzz/fuzz/<target>_fuzz <file with that input>
# Without clang there is nothing to build: the step says so and passes.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null 2>&1; then
  echo "run-fuzz: clang++ is not installed, the fuzz targets are skipped"
  exit 0
fi

jobs="${KESTROVANE_FUZZ_JOBS:-$(nproc)}"
build=build/fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DKESTROVANE_UNITY=ON -DKESTROVANE_FUZZ=ON -DKESTROVANE_TESTS=OFF -DKESTROVANE_BENCH=OFF \
  -DKESTROVANE_WIDGETS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_targets

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

artifacts="$build/artifacts"
rm -rf "$artifacts"
mkdir -p "$artifacts"
targets=("$build"/fuzz/*_fuzz)
if [[ -n "${KESTROVANE_FUZZ_SECONDS:-}" ]]; then
  seconds=$KESTROVANE_FUZZ_SECONDS
else
  # Rounds of at most $jobs targets side by side share the total.
  total="${KESTROVANE_FUZZ_TOTAL_SECONDS:-40}"
  rounds=$(((${#targets[@]} + jobs - 1) / jobs))
  seconds=$((total / rounds))
  [ "$seconds" -ge 2 ] || seconds=2
fi
echo "run-fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs at a time"

# Runs one target; its log and any failing input go to $artifacts.
fuzz_one() {
  local target=$1 name corpus seeds
  name=$(basename "$target" _fuzz)
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/$name"
  [ -d "$seeds" ] || seeds=""
  # shellcheck disable=SC2086
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$name-" "$corpus" $seeds >"$artifacts/$name.log" 2>&1; then
    touch "$artifacts/$name.passed"
  fi
}

running=0
for target in "${targets[@]}"; do
  fuzz_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=0
for target in "${targets[@]}"; do
  name=$(basename "$target" _fuzz)
  if [ -f "$artifacts/$name.passed" ]; then
    echo "run-fuzz: $name: $(grep -E "stat::number_of_executed_runs|Done [0-9]+ runs" "$artifacts/$name.log" | tail -n 1 || true)"
    continue
  fi
  failed=1
  echo "run-fuzz: $name failed:"
  tail -n 60 "$artifacts/$name.log"
  for input in "$artifacts/$name"-*; do
    [ -f "$input" ] || continue
    echo "run-fuzz: $name failed on $(basename "$input") ($(stat -c %s "$input") bytes):"
    echo "--- hex"
    od -A x -t x1z -v "$input" | head -n 200
    echo "--- base64"
    base64 -w 76 "$input"
  done
done
if [ "$failed" -ne 0 ]; then
  echo "run-fuzz: a fuzz target failed; its input is printed above"
  exit 1
fi
echo "run-fuzz: every target ran without a failure"
