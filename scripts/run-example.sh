#!/usr/bin/env bash
# Builds the engine and its tools and runs the example application examples/desk.
# Without a display the engine runs offscreen: message boxes print their text.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build -j"$(nproc)" qeltool razivoriz
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
fi
exec ./build/qeltool run examples/desk
