#!/usr/bin/env bash
# Builds everything, checks it and runs every test, headless, on the presets of
# CMakePresets.json. Safe to run on a fresh Debian 12 machine: it installs what is missing
# first. After the plain suite (dev) come the robustness runs: its core built again with
# AddressSanitizer and UndefinedBehaviorSanitizer (asan), and each fuzz target for a few
# seconds (fuzz). The cache kill test runs in both suites.
#
#   tools/test.sh [--kills N] [--fuzz-seconds N]
#
# --kills N          SIGKILLs of the cache kill test in the write loop (default 40; the first
#                    opening gets half as many). A few hundred for a thorough run.
# --fuzz-seconds N   time for each fuzz target (default 5); tools/fuzz.sh runs them longer.
#
# Once the dev tree is built, the stages that do not depend on one another run side by side:
# the plain suite and then the benchmark smoke run in front, and beside them, in the idle
# scheduling class (they run only on a core that nothing else wants, and give it up at once
# when a test wakes), clang-tidy and qmllint, the sanitized build and its suite, and the
# fuzzers. Each background stage's output is printed whole when it ends.
set -euo pipefail
cd "$(dirname "$0")/.."

kills=40
fuzz_seconds=5
while [ $# -gt 0 ]; do
  case "$1" in
    --kills) kills=$2; shift 2 ;;
    --fuzz-seconds) fuzz_seconds=$2; shift 2 ;;
    *) echo "usage: tools/test.sh [--kills N] [--fuzz-seconds N]" >&2; exit 2 ;;
  esac
done
export TAVERO_CACHE_KILLS=$kills
jobs=$(nproc)
started=$SECONDS
stage() { echo "== test.sh: $* ($((SECONDS - started)) s)"; }

bash tools/setup.sh
# Every C++ file laid out as .clang-format says (a second; tools/check-format.sh --fix mends).
tools/check-format.sh

stage "building the dev preset"
cmake --preset dev
cmake --build --preset dev --parallel "$jobs"

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
background=()
# in_background NAME COMMAND...: runs COMMAND (a function too) in the idle scheduling class, in
# a subshell that stops at its first failing command, its output in a log of its own.
in_background() {
  local name=$1
  shift
  (
    chrt --idle -p 0 "$BASHPID"
    trap 'echo "== $name ended at $((SECONDS - started)) s"' EXIT
    "$@"
  ) >"$logs/$name.log" 2>&1 &
  background+=("$name:$!")
}

lint() {
  # clang-tidy (.clang-tidy) over the folders tools/check-tidy.sh names; any finding fails.
  tools/check-tidy.sh build/dev
  # Every QML file of the module through qmllint (the App_qmllint target): any warning fails
  # the run.
  local log status=0
  log=$(cmake --build --preset dev --target App_qmllint 2>&1) || status=$?
  printf '%s\n' "$log"
  if [ "$status" -ne 0 ] || grep -qE '^(Warning|Error|Critical):' <<<"$log"; then
    echo "qmllint: the QML module has warnings (see above)" >&2
    return 1
  fi
}
sanitized() {
  # The build preset asan names the programs; the test preset asan-host says why the tests
  # that start tavero_app run apart.
  cmake --preset asan
  cmake --build --preset asan --parallel "$jobs"
  ctest --preset asan --parallel "$jobs"
  ctest --preset asan-host --parallel "$jobs"
}
in_background lint lint
in_background sanitized sanitized
in_background fuzz bash tools/fuzz.sh "$fuzz_seconds"

status=0
stage "the plain suite"
# Every test carries one of the labels of what it needs (tests/CMakeLists.txt says which).
unlabelled=$(ctest --preset dev -N -LE '^(unit|gui|process|e2e)$' | sed -n 's/^Total Tests: //p')
if [ "$unlabelled" != 0 ]; then
  ctest --preset dev -N -LE '^(unit|gui|process|e2e)$' >&2
  echo "test.sh: $unlabelled tests carry none of the labels unit, gui, process, e2e" >&2
  status=1
fi
# Tests that need a display run offscreen or start their own Xvfb.
ctest --preset dev --parallel "$jobs" || status=1
stage "the benchmark smoke run"
# The benchmarks, once and briefly (a smoke run of about 100 s): each figure of bench/run.sh is measured.
bench/run.sh --smoke build/dev || status=1

for entry in "${background[@]}"; do
  name=${entry%%:*}
  if wait "${entry#*:}"; then result=passed; else result=FAILED; status=1; fi
  stage "$name $result"
  cat "$logs/$name.log"
done
stage "done: $([ "$status" -eq 0 ] && echo "everything passed" || echo "some stages FAILED")"
exit "$status"
