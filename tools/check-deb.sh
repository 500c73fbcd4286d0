#!/usr/bin/env bash
# Proves that the .deb works on a clean Debian 12, as an owner would use it: bootstraps a
# throwaway minimal root (as root, needs the Debian mirror), installs the package there
# with apt --no-install-recommends (so only its declared dependencies come along), trusts
# a test CA through the root's system trust store, starts the app from its desktop entry
# on a private Xvfb display, signs in with the keyboard alone over HTTPS to a local Tavero
# service whose certificate that CA signed, and checks that the session was stored and
# the home screen's data fetched. A screenshot of the result is left in the work folder.
#
#   sudo tools/check-deb.sh DEB DISPLAY PORT SERVICE [ROOT]
#     DEB      the package, built for the service https://127.0.0.1:PORT (see below)
#     DISPLAY  a free X display number for Xvfb, e.g. 57
#     PORT     a free TCP port on 127.0.0.1 for the service
#     SERVICE  the local service program, devservice/tavero_devservice of a build
#     ROOT     a bootstrapped root to reuse (default: a new one under /tmp)
#
# The package under test talks to the loopback service, so it is a build of the release
# sources configured for it, without an extra CA (it must trust the system store):
#   cmake --workflow --preset check-deb     (PORT 18443, in build/check-deb); another PORT:
#   cmake --preset check-deb -DTAVERO_BASE_URL=https://127.0.0.1:PORT
#   cmake --build --preset check-deb && cpack --preset check-deb
set -euo pipefail

if [ $# -lt 4 ]; then
  sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
deb=$(realpath "$1")
display=$2
port=$3
service=$(realpath "$4")
root=$(realpath "${5:-$(mktemp -d /tmp/tavero-deb-root.XXXXXX)}")
[ "$(id -u)" -eq 0 ] || { echo "check-deb.sh runs as root (debootstrap, chroot)" >&2; exit 2; }
[[ $display =~ ^[0-9]+$ && $port =~ ^[0-9]+$ ]] || { echo "DISPLAY and PORT are numbers" >&2; exit 2; }

origin="https://127.0.0.1:$port"
if ! dpkg-deb --fsys-tarfile "$deb" | tar -xO --wildcards '*/libApp.so' | grep -ac "$origin" >/dev/null; then
  echo "$deb is not built for $origin (configure with -DTAVERO_BASE_URL=$origin)" >&2
  exit 2
fi

bash "$(dirname "$0")/setup.sh" --packaging # debootstrap, sqlite3, openssl, curl, ImageMagick
work=$(mktemp -d /tmp/tavero-check-deb.XXXXXX)
pids=()
mounted=
# The processes whose root folder is the bootstrapped root: everything started through chroot
# (Xvfb, the app and what they started), which killing the chroot wrappers does not reach.
in_root() {
  local link pid
  for link in /proc/[0-9]*/root; do
    pid=${link#/proc/}; pid=${pid%/root}
    [ "$(readlink "$link" 2>/dev/null)" = "$root" ] && echo "$pid"
  done
  return 0
}
end_everything() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  mapfile -t inside < <(in_root)
  [ ${#inside[@]} -eq 0 ] || kill "${inside[@]}" 2>/dev/null || true
  for _ in $(seq 1 50); do
    mapfile -t inside < <(in_root)
    [ ${#inside[@]} -eq 0 ] && return 0
    sleep 0.1
  done
  kill -KILL "${inside[@]}" 2>/dev/null || true
}
cleanup() {
  local status=$?
  end_everything
  [ -z "$mounted" ] || umount "$root/proc" || true
  echo "work folder (service log, app output, screenshot): $work"
  exit $status
}
trap cleanup EXIT

echo "== A test CA, and a certificate for 127.0.0.1 signed by it"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3 -subj "/CN=Tavero check CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$work/test-ca.key" -out "$work/test-ca.crt" 2>/dev/null
mkdir -m 700 "$work/service"
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=127.0.0.1" \
  -keyout "$work/service/key.pem" -out "$work/service.csr" 2>/dev/null
printf '%s\n' "subjectAltName=IP:127.0.0.1,DNS:localhost" "basicConstraints=critical,CA:FALSE" \
  "keyUsage=critical,digitalSignature" "extendedKeyUsage=serverAuth" >"$work/service.ext"
# The service serves the certificate in ca.pem of its state folder.
openssl x509 -req -in "$work/service.csr" -CA "$work/test-ca.crt" -CAkey "$work/test-ca.key" -CAcreateserial \
  -days 3 -extfile "$work/service.ext" -out "$work/service/ca.pem" 2>/dev/null

echo "== The Tavero service on $origin"
password=$(openssl rand -hex 12)
"$service" --state-dir "$work/service" --port "$port" --mode dev --demo-password "$password" \
  >"$work/service.log" 2>&1 &
pids+=($!)
answers() { [ "$(curl -s -o /dev/null -w '%{http_code}' --max-time 2 --cacert "$work/test-ca.crt" "$origin/api/native/me")" = 401 ]; }
for _ in $(seq 1 50); do answers && break; sleep 0.2; done
answers || { echo "the service did not answer on $origin"; cat "$work/service.log"; exit 1; }

echo "== A clean Debian 12 root in $root"
[ -x "$root/bin/bash" ] || debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
cp "$deb" "$root/tmp/tavero-desk.deb"
mount -t proc proc "$root/proc"
mounted=1

echo "== Installing the package (no recommends) and the test's X tools"
chroot "$root" bash -c 'apt-get update -qq &&
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    /tmp/tavero-desk.deb xvfb xauth xdotool x11-apps >/dev/null'
[ -s "$root/etc/ssl/certs/ca-certificates.crt" ] || { echo "the package brought no system CA bundle"; exit 1; }
echo "== Trusting the test CA in the root's system store"
cp "$work/test-ca.crt" "$root/usr/local/share/ca-certificates/tavero-check-ca.crt"
chroot "$root" update-ca-certificates >/dev/null

echo "== Starting the app from its desktop entry on display :$display"
rm -rf "$root/tmp/check-home" && mkdir -p "$root/tmp/check-home"
chroot "$root" bash -c "Xvfb :$display -screen 0 1400x1000x24 -nolisten tcp -noreset >/tmp/xvfb.log 2>&1" &
pids+=($!)
x() { chroot "$root" env DISPLAY=":$display" HOME=/tmp/check-home "$@"; }
for _ in $(seq 1 50); do x xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.2; done
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/com.tavero.desk.desktop")
x bash -c "exec $exec_line" >"$work/app.out" 2>&1 &
pids+=($!)
window=
for _ in $(seq 1 75); do
  window=$(x xdotool search --onlyvisible --name '^Tavero' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "no Tavero window opened"; cat "$work/app.out"; exit 1; }
sleep 1

echo "== Signing in with the keyboard: Email tab, address, password"
key() { x xdotool key --window "$window" --clearmodifiers "$@"; sleep 0.3; }
x xdotool windowfocus --sync "$window"
# The mobile number field has the focus; Shift+Tab reaches the Email tab, Space selects it.
key shift+Tab
key space
sleep 0.5
key Tab
x xdotool type --delay 20 "demo@tavero.test"
key Return
x xdotool type --delay 20 "$password"
key Return

db="$root/tmp/check-home/.local/share/com.tavero.desk.dev/tavero_local.db"
# Signed in: a non-empty token (a JSON string other than "") and a synced desk are stored.
signed_in() {
  [ -f "$db" ] || return 1
  local token desk
  token=$(sqlite3 -readonly "$db" "SELECT value FROM kv WHERE key = 'token'" 2>/dev/null) || return 1
  desk=$(sqlite3 -readonly "$db" "SELECT count(*) FROM kv WHERE key = 'dashboard'" 2>/dev/null) || return 1
  [ -n "$token" ] && [ "$token" != '""' ] && [ "$desk" = 1 ]
}
status=0
for _ in $(seq 1 50); do signed_in && break; sleep 0.2; done
sleep 1
x bash -c "xwd -root -silent" >"$work/screen.xwd" || true
command -v convert >/dev/null && convert "$work/screen.xwd" "$work/screen.png" 2>/dev/null || true
if signed_in; then
  echo "OK: signed in over HTTPS through the system trust store; session and desk stored in $db"
else
  echo "FAILED: no signed-in session was stored"; status=1
fi
if grep -q 'GET /api/native/dashboard 200' "$work/service.log"; then
  echo "OK: the home screen's desk was fetched (GET /api/native/dashboard)"
else
  echo "FAILED: the desk was never fetched"; status=1
fi
[ $status -eq 0 ] || cat "$work/app.out"
exit $status
