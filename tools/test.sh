#!/usr/bin/env bash
# Builds everything and runs every test, headless. Safe to run on a fresh Debian 12 machine:
# it installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
build_dir=build/test
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVERO_BUILD_TESTS=ON
cmake --build "$build_dir" --parallel "$(nproc)"
# Tests that need a display run offscreen or start their own Xvfb.
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 300
