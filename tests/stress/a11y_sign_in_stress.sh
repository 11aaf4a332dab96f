#!/usr/bin/env bash
# Starts the app many times against the local API server under Xvfb, with the
# accessibility bridge always on and an AT-SPI client (tests/stress/
# a11y_sign_in_walker.py) reading the whole window while it signs in with a
# wrong password and then the right one, on a machine kept busy. Counts the
# runs where the app died. Not run by CI: it needs minutes and a display.
#
#   tests/stress/a11y_sign_in_stress.sh [build dir] [runs] [busy workers]
#
# The build dir defaults to build/check (RelWithDebInfo with the sanitizers:
# cmake -S . -B build/check -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVANE_SANITIZE=ON);
# build/release, the run command's build, works too. Needs Xvfb, at-spi2-core,
# python3-pyatspi and dbus (scripts/install-deps.sh does not install them).
set -euo pipefail
cd "$(dirname "$0")/../.."

if [[ -z "${KESTROVANE_STRESS_IN_BUS:-}" ]]; then
    # A private session bus of its own: the accessibility bus hangs off it.
    export KESTROVANE_STRESS_IN_BUS=1
    exec dbus-run-session -- "$0" "$@"
fi

build=${1:-build/check}
runs=${2:-20}
workers=${3:-$(($(nproc) * 2))}
app="$build/bin/kestrovane"
server_bin="$build/bin/kestrovane-local-api"
for binary in "$app" "$server_bin"; do
    [[ -x "$binary" ]] || { echo "missing $binary: build it first" >&2; exit 1; }
done

work=$(mktemp -d /tmp/kestrovane-a11y-stress.XXXXXX)
port=$((20000 + RANDOM % 20000))
display=$((200 + RANDOM % 400))
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    echo "logs: $work"
}
trap cleanup EXIT

Xvfb ":$display" -screen 0 1400x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
pids+=($!)

KESTROVANE_DEMO_PASSWORD=kestrovane-demo "$server_bin" --port "$port" --db "$work/local-api.sqlite" --seed-demo \
    >"$work/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
done

# The load: busy loops, each bounded by the script's own run.
for _ in $(seq "$workers"); do
    (while :; do :; done) &
    pids+=($!)
done

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
passed=0
failed=0
for run in $(seq "$runs"); do
    home="$work/run-$run"
    mkdir -p "$home/config" "$home/data" "$home/cache"
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
        KESTROVANE_API_BASE_URL="http://127.0.0.1:$port" KESTROVANE_FLAG_IMAGE_HOST="http://127.0.0.1:$port" \
        "$app" >"$home/app.log" 2>&1 &
    app_pid=$!
    walker=0
    # Debian's python, which python3-pyatspi installs for.
    timeout 150 /usr/bin/python3 tests/stress/a11y_sign_in_walker.py >"$home/walker.log" 2>&1 || walker=$?
    if kill -0 "$app_pid" 2>/dev/null; then
        kill "$app_pid"
        wait "$app_pid" 2>/dev/null || true
        status=alive
    else
        code=0
        wait "$app_pid" || code=$?
        status="exited with $code"
    fi
    if [[ "$walker" == 0 && "$status" == alive ]]; then
        passed=$((passed + 1))
        echo "run $run: signed in"
    else
        failed=$((failed + 1))
        echo "run $run: FAILED (walker $walker: $(tail -1 "$home/walker.log"); app $status)"
        grep -m1 -E "ERROR: AddressSanitizer|runtime error|SIGSEGV|Segmentation" "$home/app.log" || true
    fi
done
echo "$passed passed, $failed failed"
[[ "$failed" == 0 ]]
