#!/usr/bin/env bash
# Builds the engine and its tools and runs the example application.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build -j"$(nproc)" qeltool
example=examples/hello/identity.lum
./build/qeltool compile "$example" -o build/hello.tesk
./build/qeltool disasm build/hello.tesk
