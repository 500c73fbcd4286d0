#!/usr/bin/env bash
# Renders every screen state to docs/screenshots/*.png under a virtual X server.
#   tools/screenshots.sh [build dir] [scene ...]
# The build dir defaults to the dev preset's tree, build/dev; it must hold tavero_screenshots
# (built with the tests: cmake --build --preset dev --target tavero_screenshots).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/dev}"
shift || true
tool="$build/tools/screenshots/tavero_screenshots"
if [ ! -x "$tool" ]; then
  echo "screenshots: $tool not found; build the target tavero_screenshots first" >&2
  exit 1
fi
out="$root/docs/screenshots"
mkdir -p "$out"
# xcb, not offscreen: every effect renders. A fixed DPI and no desktop scaling keep the
# pictures the same from machine to machine.
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1 QT_ENABLE_HIGHDPI_SCALING=0 QT_FONT_DPI=96
xvfb-run -a -s "-screen 0 1600x1200x24 -dpi 96" "$tool" "$out" "$@"
