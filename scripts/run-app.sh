#!/usr/bin/env bash
# Installs what is missing, builds the app and the local API server, starts the
# server with a demo account on 127.0.0.1:8025 and starts the app pointed at it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVANE_TESTS=OFF -DKESTROVANE_BENCH=OFF
cmake --build build/release -j "$(nproc)" --target kestrovane kestrovane-local-api example_files

data="${XDG_DATA_HOME:-$HOME/.local/share}/Kestrovane"
mkdir -p "$data"
port="${KESTROVANE_LOCAL_PORT:-8025}"
demo_password="${KESTROVANE_DEMO_PASSWORD:-kestrovane-demo}"
# Two short clips for the demo library, made once from ffmpeg's test sources.
clips="$data/demo-clips"
mkdir -p "$clips"
[ -s "$clips/reef-test-pattern.mp4" ] || ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=640x360:rate=25 \
  -f lavfi -i sine=frequency=440:sample_rate=44100 -t 6 -c:v libx264 -pix_fmt yuv420p -c:a aac \
  -movflags +faststart "$clips/reef-test-pattern.mp4"
[ -s "$clips/blue-water-bars.mp4" ] || ffmpeg -loglevel error -y -f lavfi -i smptehdbars=size=640x360:rate=25 \
  -t 4 -c:v libx264 -pix_fmt yuv420p -movflags +faststart "$clips/blue-water-bars.mp4"
# The logbook's two tip videos and their posters, served by the local server.
tips="$data/tips"
mkdir -p "$tips"
[ -s "$tips/first-dive.mp4" ] || ffmpeg -loglevel error -y -f lavfi -i testsrc=size=640x360:rate=25 \
  -f lavfi -i sine=frequency=660:sample_rate=44100 -t 5 -c:v libx264 -pix_fmt yuv420p -c:a aac \
  -movflags +faststart "$tips/first-dive.mp4"
[ -s "$tips/add-site.mp4" ] || ffmpeg -loglevel error -y -f lavfi -i mandelbrot=size=640x360:rate=25 \
  -t 5 -c:v libx264 -pix_fmt yuv420p -movflags +faststart "$tips/add-site.mp4"
for tip in first-dive add-site; do
  [ -s "$tips/$tip.jpg" ] || ffmpeg -loglevel error -y -ss 1 -i "$tips/$tip.mp4" -frames:v 1 -vf scale=320:-2 \
    "$tips/$tip.jpg"
done
KESTROVANE_DEMO_PASSWORD="$demo_password" build/release/bin/kestrovane-local-api \
  --port "$port" --db "$data/local-api.sqlite" --seed-demo --tip-dir "$tips" \
  --demo-clip "$clips/reef-test-pattern.mp4" --demo-clip "$clips/blue-water-bars.mp4" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
sleep 0.5
if ! kill -0 "$server" 2>/dev/null; then
  echo "The local API server could not start on port $port; another program may hold it" \
    "(set KESTROVANE_LOCAL_PORT to use another port)." >&2
  exit 1
fi
echo "Demo account: demo@kestrovane.local / $demo_password"
# The local server also stands in for the flag-image and map-tile services.
KESTROVANE_API_BASE_URL="http://127.0.0.1:$port" KESTROVANE_FLAG_IMAGE_HOST="http://127.0.0.1:$port" \
  KESTROVANE_MAP_TILE_BASE_URL="http://127.0.0.1:$port" \
  KESTROVANE_TIP_MEDIA_URL="http://127.0.0.1:$port/tips" build/release/bin/kestrovane "$@"
