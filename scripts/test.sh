#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds with Ninja on every core,
# runs the pure core's unit tests under AddressSanitizer and UndefinedBehaviorSanitizer
# (with shrunken buffers so growth paths run), then every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRAZ_SANITIZE=ON -DRAZ_SMALL_BUFFERS=ON \
      -DRAZ_BENCH=OFF -DRAZ_WITH_QT=OFF >/dev/null
ninja -C build-asan -j"$jobs" lang_tests package_tests image_tests
ASAN_OPTIONS=detect_leaks=1 ./build-asan/tests/lang_tests --gtest_brief=1
ASAN_OPTIONS=detect_leaks=1 ./build-asan/tests/package_tests --gtest_brief=1
ASAN_OPTIONS=detect_leaks=1 ./build-asan/tests/image_tests --gtest_brief=1

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build -j"$jobs"
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs"
