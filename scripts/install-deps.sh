#!/usr/bin/env bash
# Installs every Debian 12 package the build, the app, the local API server and the tests need.
# Quick when everything is already there: apt runs only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache git python3
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  qt6-positioning-dev libqt6positioning6-plugins
  qcoro-qt6-dev qtkeychain-qt6-dev
  libboost-json1.81-dev
  libcpp-httplib-dev libssl-dev libsqlite3-dev
  libmpv-dev libqrencode-dev libzip-dev libjpeg62-turbo-dev ffmpeg
  libgtest-dev libgmock-dev libbenchmark-dev libexif-dev
  fonts-material-design-icons-iconfont fonts-noto-color-emoji
  iso-flags-png-320x240 iso-codes tzdata
  marble-qt-data
  dbus dbus-x11 gnome-keyring libsecret-tools
  xvfb xauth
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
