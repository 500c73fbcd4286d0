#!/usr/bin/env bash
# The sign-in figure, run inside a network namespace of its own (bench/run.sh starts this
# through unshare): loopback, and a veth pair with an address, which the app counts as a
# link, so it signs in and syncs as it would online. The local service listens there on the
# port of the build's TAVERO_BASE_URL, with the certificate the build trusts, so it takes no
# port of the machine and the build's other runs still find that port refused. The probe
# signs the app in, turn by turn with curl making the same three exchanges (login, me,
# dashboard: a connection each, no TLS session resumed, as the app makes them).
#
#   sign_in_netns.sh BUILD_DIR RUNS     prints the probe's figures on stdout
set -euo pipefail
b=$1
runs=$2

base_url=$(sed -n 's/^TAVERO_BASE_URL:STRING=//p' "$b/CMakeCache.txt")
ca_file=$(sed -n 's/^TAVERO_EXTRA_CA_FILE:FILEPATH=//p' "$b/CMakeCache.txt")
port=${base_url##*:}

ip link set lo up
ip link add tavero0 type veth peer name tavero1
ip addr add 10.213.0.1/24 dev tavero0
ip link set tavero0 up
ip link set tavero1 up

work=$(mktemp -d)
service_pid=""
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null || true
  [ -n "${TAVERO_SIGN_IN_SERVICE_LOG:-}" ] && cp "$work/service.log" "$TAVERO_SIGN_IN_SERVICE_LOG"
  rm -rf "$work"
}
trap cleanup EXIT
# A fresh service state with the certificate and key the build trusts.
mkdir -m 700 "$work/state"
cp "$ca_file" "$work/state/ca.pem"
cp "$(dirname "$ca_file")/key.pem" "$work/state/key.pem"
password=bench-password
"$b/devservice/tavero_devservice" --state-dir "$work/state" --port "$port" --port-file "$work/port" \
  --mode dev --demo-password "$password" 2>"$work/service.log" &
service_pid=$!
for _ in $(seq 400); do [ -s "$work/port" ] && break; kill -0 "$service_pid" 2>/dev/null || break; sleep 0.05; done
[ -s "$work/port" ] || { echo "sign_in_netns.sh: the service did not start:" >&2; cat "$work/service.log" >&2; exit 1; }

origin="https://127.0.0.1:$port"
login_body="{\"email\":\"demo@tavero.test\",\"password\":\"$password\"}"
# A token for curl's me and dashboard, from a sign-in of its own beforehand.
token=$(curl -sf --cacert "$ca_file" -H 'Content-Type: application/json' --data-binary "$login_body" \
  "$origin/api/native/login" | sed -n 's/.*"token" *: *"\([^"]*\)".*/\1/p')
[ -n "$token" ] || { echo "sign_in_netns.sh: the service refused the demo sign-in" >&2; exit 1; }
# curl's configuration: one option a line; --next starts the next exchange's options.
exchange() { # URL, then header lines
  printf '%s\n' fail silent no-sessionid compressed http1.1 "cacert = \"$ca_file\"" "output = /dev/null"
  printf 'url = "%s"\n' "$1"
  shift
  printf '%s\n' "$@"
}
{
  exchange "$origin/api/native/login" 'header = "Content-Type: application/json"' "data-binary = \"@$work/login.json\""
  echo next
  exchange "$origin/api/native/me" "header = \"Authorization: Bearer $token\""
  echo next
  exchange "$origin/api/native/dashboard" "header = \"Authorization: Bearer $token\""
} >"$work/curl.conf"
printf '%s' "$login_body" >"$work/login.json"

"$b/bench/sign_in_probe" --shim "$b/bench/libswap_shim.so" --runs "$runs" --email demo@tavero.test \
  --password "$password" --app "$b/linux/runner/tavero_app" -- curl --config "$work/curl.conf"
