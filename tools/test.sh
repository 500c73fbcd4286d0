#!/usr/bin/env bash
# Builds everything, checks it with clang-tidy and runs every test, headless. Safe to run on a
# fresh Debian 12 machine: it installs what is missing first. After the suite come the
# robustness runs: its core built again with AddressSanitizer and UndefinedBehaviorSanitizer
# (build/sanitize), and each fuzz target for a few seconds (build/fuzz). The cache kill test
# runs in both suites.
#
#   tools/test.sh [--kills N] [--fuzz-seconds N]
#
# --kills N          SIGKILLs of the cache kill test in the write loop (default 40; the first
#                    opening gets half as many). A few hundred for a thorough run.
# --fuzz-seconds N   time for each fuzz target (default 5); tools/fuzz.sh runs them longer.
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

bash tools/setup.sh
# Every C++ file laid out as .clang-format says (a second; tools/check-format.sh --fix mends).
tools/check-format.sh
build_dir=build/test
# Optimised as a release is, with line tables only for the debug information (-g1): enough for
# a failure's stack trace, and about a fifth less compile time than full debug information.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVERO_BUILD_TESTS=ON \
      -DTAVERO_BUILD_BENCHMARKS=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build "$build_dir" --parallel "$(nproc)"
# clang-tidy (.clang-tidy) over the code that ships, app/ and linux/: any finding fails the
# run. `tools/check-tidy.sh build/test app linux devservice tests bench` checks the rest too.
tools/check-tidy.sh "$build_dir" app linux
# Every QML file of the module through qmllint (the App_qmllint target): any warning fails the
# run. (The one import check that Qt 6.4's own type information for Qt.labs.qmlmodels cannot
# pass is off for app/screens/home/body/ only; see the .qmllint.ini there.)
lint_status=0
lint_log=$(cmake --build "$build_dir" --target App_qmllint 2>&1) || lint_status=$?
if [ "$lint_status" -ne 0 ] || grep -qE '^(Warning|Error|Critical):' <<<"$lint_log"; then
  printf '%s\n' "$lint_log" >&2
  echo "qmllint: the QML module has warnings (see above)" >&2
  exit 1
fi
# Tests that need a display run offscreen or start their own Xvfb.
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 300
# The benchmarks' smoke run, once and briefly (about 20 s): it checks only that each figure of
# bench/run.sh is measured, not its value or target; it is no test of speed.
bench/run.sh --smoke "$build_dir"

# The core of the suite again under AddressSanitizer (with leak checks) and
# UndefinedBehaviorSanitizer, in a build of its own; any report fails its test. It covers
# the programs of the service client, cache (with the kill test), session, platform and
# link classifier, and the tests that start the real tavero_app; the screen and
# end-to-end programs, whose build would not fit the CI budget a second time, run in the
# plain suite only. -O0 keeps this build about as cheap as the plain one, and line tables
# (-g1) are all the reports need for file and line. The suppressions
# name leaks that live wholly inside Qt Quick's caches and OpenSSL's per-thread state (see
# the file).
sanitize_dir=build/sanitize
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
sanitized_programs=(api_tests cache_tests cache_kill_tests cache_writer platform_tests session_tests
                    tavero_linux_link_classifier_tests tavero_host_window_tests tavero_app)
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$PWD/tools/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cmake -S . -B "$sanitize_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVERO_BUILD_TESTS=ON -DTAVERO_BUILD_DEVSERVICE=OFF \
      -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DCMAKE_CXX_FLAGS="-O0 $sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers"
cmake --build "$sanitize_dir" --parallel "$(nproc)" --target "${sanitized_programs[@]}"
# Programs outside the list are not built; CTest names them <program>_NOT_BUILT.
host_tests='^(HostWindowTest|SingleInstanceTest)\.'
ctest --test-dir "$sanitize_dir" --output-on-failure --parallel "$(nproc)" --timeout 300 -E "_NOT_BUILT\$|$host_tests"
# The tests that start the real tavero_app, with the leak check at exit too, on Qt Quick's
# software scene graph: Mesa's GL driver, unloaded at exit, leaves blocks that no stack can
# name when a window closes before its first frame (the plain suite runs these tests on GL).
QT_QUICK_BACKEND=software \
  ctest --test-dir "$sanitize_dir" --output-on-failure --parallel "$(nproc)" --timeout 300 -R "$host_tests"

TAVERO_FUZZ_BUILD_DIR=build/fuzz bash tools/fuzz.sh "$fuzz_seconds"
