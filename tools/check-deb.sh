#!/usr/bin/env bash
# Checks the .deb on a clean Debian 12: bootstraps a throwaway root (as root, needs the
# Debian mirror), installs the package there with apt (which pulls its dependencies),
# starts the app the way its desktop entry says on a private Xvfb display, and reports
# whether it is still running after five seconds with its window open.
#   tools/check-deb.sh build/release/tavero-desk_1.0.0_amd64.deb [root-dir]
set -euo pipefail
deb=$(realpath "$1")
root=${2:-$(mktemp -d /tmp/tavero-deb-root.XXXXXX)}

command -v debootstrap >/dev/null || { apt-get update -qq && apt-get install -y -qq debootstrap; }
[ -x "$root/bin/bash" ] || debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
cp "$deb" "$root/tmp/tavero-desk.deb"
mount -t proc proc "$root/proc"
trap 'umount "$root/proc"' EXIT
chroot "$root" bash -c 'apt-get update -qq &&
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/tavero-desk.deb xvfb x11-utils >/dev/null'
chroot "$root" bash -c '
  exec_line=$(sed -n "s/^Exec=//p" /usr/share/applications/com.tavero.desk.desktop)
  Xvfb :5 -screen 0 1400x1000x24 >/dev/null 2>&1 & xvfb=$!
  sleep 1
  DISPLAY=:5 HOME=/root $exec_line >/tmp/app.out 2>&1 & app=$!
  sleep 5
  status=0
  if kill -0 $app 2>/dev/null; then echo "tavero_app is running"; else echo "tavero_app exited early"; status=1; fi
  DISPLAY=:5 xwininfo -root -tree | grep "\"Tavero\": (\"tavero_app\"" || { echo "no Tavero window"; status=1; }
  kill $app $xvfb 2>/dev/null; cat /tmp/app.out; exit $status'
