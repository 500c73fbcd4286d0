#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Tavero desk needs.
# Idempotent: packages already present are skipped. Works as root, or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates curl
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-svg-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qml6-module-qt-labs-qmlmodels qml6-module-qtqml
  qt6-qpa-plugins libqt6svg6 libgl-dev libxcb1-dev
  qcoro-qt6-dev nlohmann-json3-dev libsqlite3-dev libcurl4-openssl-dev zlib1g-dev
  libcpp-httplib-dev libssl-dev openssl libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsimdjson-dev
  libxtst-dev                # key presses through the X server (XTest): real-window tests, the start-up probe
  xvfb xauth x11-utils imagemagick fonts-roboto fonts-noto-core
  iproute2 util-linux
  libwayland-dev wayland-protocols qt6-base-private-dev # the host's Wayland activation
  sway qt6-wayland           # the Wayland host test: a headless compositor, Qt's Wayland platform
  dbus dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0 python3-pyatspi xdotool # tests/a11y: a private
                             # bus, the AT-SPI registry, its readers
  clang libclang-rt-14-dev   # the libFuzzer targets in fuzz/
  clang-format-14            # tools/check-format.sh
  clang-tidy-14 python3      # tools/check-tidy.sh (python3 filters its compile commands)
)
# tools/setup.sh --packaging: also what building and checking the .deb needs (tools/package.sh,
# tools/check-deb.sh); kept out of the test run.
if [ "${1:-}" = "--packaging" ]; then
  packages+=(dpkg-dev lintian appstream desktop-file-utils debootstrap sqlite3 diffoscope-minimal)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages are present"
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
