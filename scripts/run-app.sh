#!/usr/bin/env bash
# Installs what is missing, builds the app and the local API server, starts the
# server with a demo account on 127.0.0.1:8025 and starts the app pointed at it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVANE_TESTS=OFF -DKESTROVANE_BENCH=OFF
cmake --build build/release -j "$(nproc)" --target kestrovane kestrovane-local-api

data="${XDG_DATA_HOME:-$HOME/.local/share}/Kestrovane"
mkdir -p "$data"
port="${KESTROVANE_LOCAL_PORT:-8025}"
demo_password="${KESTROVANE_DEMO_PASSWORD:-kestrovane-demo}"
KESTROVANE_DEMO_PASSWORD="$demo_password" build/release/bin/kestrovane-local-api \
  --port "$port" --db "$data/local-api.sqlite" --seed-demo &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
sleep 0.5
echo "Demo account: demo@kestrovane.local / $demo_password"
# The local server also stands in for the flag-image service.
KESTROVANE_API_BASE_URL="http://127.0.0.1:$port" KESTROVANE_FLAG_IMAGE_HOST="http://127.0.0.1:$port" \
  build/release/bin/kestrovane "$@"
