#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to a signed-in, moving desk: installs what is
# missing, builds the local development service and a development build of the app that
# trusts it, starts the service (or reuses the running one) and opens the app.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

port=8443
# The demo account's password, used when the service first creates its data.
demo_password="${TAVERO_DEMO_PASSWORD:-tavero-demo}"
state_dir="${XDG_STATE_HOME:-$HOME/.local/state}/tavero-devservice"
# The local preset's tree, build/local: the service, and the app built for it.
build=build/local

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
No display found: Tavero desk is a desktop application and needs a graphical session.
On a machine without one, run it under a virtual X server:
    sudo apt-get install -y xvfb && xvfb-run -a -s "-screen 0 1400x1000x24" tools/run.sh
MSG
  exit 1
fi

bash tools/setup.sh

echo "== Building the local Tavero service"
cmake --preset local >/dev/null
cmake --build --preset local --target tavero_devservice
service="$root/$build/devservice/tavero_devservice"
ca_file=$("$service" --state-dir "$state_dir" --print-ca-path)

service_answers() {
  # A running service refuses a request without a token with 401 and a JSON error.
  [ "$(curl -s -o /dev/null -w '%{http_code}' --max-time 3 --cacert "$ca_file" \
        "https://127.0.0.1:$port/api/native/me" || true)" = "401" ]
}

if service_answers; then
  echo "== Reusing the Tavero service already running on https://127.0.0.1:$port"
else
  echo "== Starting the Tavero service on https://127.0.0.1:$port (log: $state_dir/service.log)"
  setsid "$service" --state-dir "$state_dir" --port "$port" --mode dev --demo-password "$demo_password" \
    >>"$state_dir/service.log" 2>&1 </dev/null &
  for _ in $(seq 1 50); do service_answers && break; sleep 0.2; done
  service_answers || { echo "The service did not start; see $state_dir/service.log" >&2; exit 1; }
fi

echo "== Building the development app (service https://127.0.0.1:$port)"
cmake --preset local -DTAVERO_BASE_URL="https://127.0.0.1:$port" -DTAVERO_EXTRA_CA_FILE="$ca_file" >/dev/null
cmake --build --preset local --target tavero_app

cat <<MSG

  Tavero desk is opening against the local service.
  Demo sign-in, Email tab:  demo@tavero.test  /  $demo_password
  Or the Phone tab:         9876543210 — the code appears on screen as "Dev code: …"
  The service keeps running (and keeps its data) after you close the app.

MSG
exec "$root/$build/linux/runner/tavero_app"
