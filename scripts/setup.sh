#!/usr/bin/env bash
# Installs every Debian package the engine, its tools and its tests need.
# Idempotent: when everything is present it only checks and returns quickly.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # desktop: Qt 6 widgets, browser engine, media, editor control, serial port
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-multimedia-dev
  libqscintilla2-qt6-dev qt6-serialport-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # media tests make their files with gst-launch-1.0; the media benchmark watches the sink
  gstreamer1.0-tools libgstreamer1.0-dev
  # libraries of the engine
  libjpeg62-turbo-dev libcurl4-openssl-dev libsqlite3-dev libxcb1-dev
  # peers and helpers used by tests and benchmarks
  xvfb xauth x11-utils openbox trayer socat imagemagick tcl lua5.4 gzip desktop-file-utils xclip
  # WebP pictures for draw.load; the desktop integration test (xdg-mime, the MIME database)
  qt6-image-formats-plugins xdg-utils shared-mime-info libglib2.0-bin
  python3 python3-pyftpdlib curl openssl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
