#!/usr/bin/env bash
# Runs every performance benchmark side by side with its reference and prints one table:
# median, range (minimum-maximum), ratio to the reference, the target, and whether it holds.
#
#   bench/run.sh                  configure and build the bench preset (build/bench: Release,
#                                 benchmarks on, the service at a refused loopback port so a
#                                 boot's refresh fails at once), trusting the local service's
#                                 certificate kept in build/bench/devservice-state, so the
#                                 sign-in row can run that service at that port in a network
#                                 namespace of its own; then
#                                 run everything with several repetitions
#   bench/run.sh DIR              the same in DIR, built already (-DTAVERO_BUILD_BENCHMARKS=ON)
#   bench/run.sh --smoke DIR      a minute or two: one short run of each figure in the built DIR;
#                                 prints the table and checks only that every figure was
#                                 measured, not its value: a smoke run, not a test
#                                 (tools/test.sh runs it)
#
# Windowed figures run under an Xvfb of their own on a free display. Benchmarks, not tests:
# figures depend on the machine and on what else it runs.
set -euo pipefail
cd "$(dirname "$0")/.."

smoke=false
build=build/bench
configure=true
if [ "${1:-}" = "--smoke" ]; then
  smoke=true
  build="${2:?usage: bench/run.sh [--smoke] [BUILD_DIR]}"
  configure=false
elif [ -n "${1:-}" ]; then
  build=$1
  configure=false
fi

if $configure; then
  cmake --preset bench >/dev/null
  # The service makes its certificate once (and keeps it while it stays valid for a day more);
  # the app is then configured to trust it.
  cmake --build "$build" --parallel "$(nproc)" --target tavero_devservice >/dev/null
  ca_file=$("$build/devservice/tavero_devservice" --state-dir "$PWD/$build/devservice-state" --print-ca-path)
  cmake -S . -B "$build" -DTAVERO_EXTRA_CA_FILE="$ca_file" >/dev/null
  cmake --build "$build" --parallel "$(nproc)" --target tavero_app bare_window swap_shim first_frame_probe \
    sign_in_probe boot_stall_bench decode_bench cache_bench home_frame_bench session_sync_bench >/dev/null
fi
b="$PWD/$build"
for program in bench/bare_window bench/libswap_shim.so bench/first_frame_probe bench/sign_in_probe bench/boot_stall_bench \
  bench/decode_bench bench/cache_bench bench/home_frame_bench bench/session_sync_bench linux/runner/tavero_app; do
  [ -e "$b/$program" ] || { echo "run.sh: $b/$program is missing (configure with -DTAVERO_BUILD_BENCHMARKS=ON)" >&2; exit 1; }
done

if $smoke; then
  runs=1; reps=2; min_time=0.01; frame_reps=2; memory_reps=2 # two: Google Benchmark reports no median of one
  idle_runs=1; idle_seconds=1
  offline_window=(--window 1 --pss-after 1.5) # a short window: the smoke only checks the figures come
else
  runs=7; reps=7; min_time=0.5; frame_reps=5; memory_reps=3
  idle_runs=3; idle_seconds=5
  offline_window=()
fi

out=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$out"
}
trap cleanup EXIT

# An X server on a display it picks itself and writes to a file.
Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp -noreset 3>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 200); do
  display=$(head -n1 "$out/display" 2>/dev/null || true)
  [ -n "$display" ] && break
  sleep 0.05
done
[ -n "$display" ] || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"
export XDG_RUNTIME_DIR="$out/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

probe() { # name, extra probe options...; then -- program
  local name=$1; shift
  "$b/bench/first_frame_probe" --shim "$b/bench/libswap_shim.so" --runs "$runs" "$@" >"$out/$name.txt" 2>"$out/$name.log"
}
gbench() { # name, program, extra options
  local name=$1 program=$2; shift 2
  "$b/bench/$program" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_format=csv "$@" >"$out/$name.csv" 2>"$out/$name.log"
}

# The data rows: a refresh from the call to the frame against its floor, a refresh that
# changes nothing, memory over syncs, the session's sync alone, a sign-out during one.
measure_data() {
  reps=$frame_reps gbench refresh home_frame_bench --benchmark_filter='RefreshToFrame|RefreshFloor'
  gbench sync session_sync_bench --benchmark_filter='^Refresh/entries:(10000|100000)'
  gbench same session_sync_bench --benchmark_filter='RefreshSameDesk/entries:100000' # its own counter, its own file
  reps=$memory_reps gbench memory session_sync_bench --benchmark_filter='RefreshMemory'
  reps=$memory_reps gbench signout session_sync_bench --benchmark_filter='SignOutDuringRefresh'
}

echo "Measuring (display :$display, build $build, load average $(cut -d' ' -f1-3 /proc/loadavg))..." >&2
export base_url=$(sed -n 's/^TAVERO_BASE_URL:STRING=//p' "$b/CMakeCache.txt")
# Start-up: the app and the bare window turn by turn, so that drift in the machine's speed
# over the minute this takes slows both alike. The login runs also type 12 digits from the
# moment the window is mapped (one every 20 ms); the idle runs never get the keyboard.
startup_probes() {
  local app="$b/linux/runner/tavero_app" bare="$b/bench/bare_window"
  probe login --screen loginScreen --type 12 --reference "$bare" -- "$app"
  runs=$idle_runs probe idle --screen loginScreen --idle "$idle_seconds" --reference "$bare" -- "$app"
  case "$base_url" in
    https://127.0.0.1:*)
      probe home --desk busy -- "$app"
      probe boot100k --desk 100000 --screen homeScreen --reference "$bare" -- "$app" ;;
    *) # their boot would sync with $base_url
      echo "pss_anon_mb skipped - -" >"$out/home.txt"
      printf 'screen_first_ms skipped - -\nlongest_gap_ms skipped - -\n' >"$out/boot100k.txt" ;;
  esac
}
startup_probes
# Offline: the app in a network namespace of its own (user and network namespaces, which most
# machines allow to anyone), where only loopback exists, so it reads itself offline and never
# syncs: booted from 100,000 cached bills, turn by turn with the login screen of the same build
# started the same way.
unshare_args=(--user --map-root-user --net)
[ "$(id -u)" = 0 ] && unshare_args=(--net)
if unshare "${unshare_args[@]}" -- true 2>/dev/null; then namespaces=true; else namespaces=false; fi
offline_probes() {
  if ! $namespaces; then
    offline_skip="network namespaces are not permitted here"
    echo "pss_anon_mb skipped - -" >"$out/offline.txt"
    return
  fi
  printf '#!/bin/sh\nexec unshare %s -- "%s"\n' "${unshare_args[*]}" "$b/linux/runner/tavero_app" >"$out/offline_app"
  chmod +x "$out/offline_app"
  probe offline --desk 100000 --screen homeScreen "${offline_window[@]}" --reference "$out/offline_app" -- "$out/offline_app"
}
offline_skip=""
offline_probes
# Sign-in against the local service, in a network namespace of its own (sign_in_netns.sh), for a
# build of a loopback service that trusts the service's certificate, with the service built.
signin_probes() {
  local ca_file
  ca_file=$(sed -n 's/^TAVERO_EXTRA_CA_FILE:FILEPATH=//p' "$b/CMakeCache.txt")
  if ! $namespaces; then
    signin_skip="network namespaces are not permitted here"
  elif [[ ! "$base_url" =~ ^https://127\.0\.0\.1:[0-9]+$ ]] || [ -z "$ca_file" ] || \
    [ ! -e "$(dirname "$ca_file")/key.pem" ] || [ ! -x "$b/devservice/tavero_devservice" ]; then
    signin_skip="this build is not one of the local service's (bench/run.sh configures one)"
  else
    # A failed run leaves its figures out: the row then says "not measured" and the log is shown.
    unshare "${unshare_args[@]}" -- bench/startup/sign_in_netns.sh "$b" "$runs" >"$out/signin.txt" 2>"$out/signin.log" || true
    return
  fi
  echo "enter_to_home_ms skipped - -" >"$out/signin.txt"
}
signin_skip=""
signin_probes
gbench stall boot_stall_bench
gbench decode decode_bench --benchmark_min_time="$min_time" --benchmark_filter='^(DecodeReply|SimdjsonDom)/bills:'
gbench cache cache_bench --benchmark_min_time="$min_time"
reps=$frame_reps gbench frame home_frame_bench --benchmark_filter='SyncChangedDesk/entries:100000/tab:1|BareWindowChange'
measure_data

# Figures as "median min max", from a probe file (by figure name) or a benchmark CSV (by
# benchmark name and column: real_time, bytes_per_second or a counter).
from_probe() { awk -v k="$2" '$1 == k { print $2, $3, $4 }' "$out/$1.txt"; }
from_csv() {
  awk -F, -v bench="$2" -v column="$3" '
    NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); col[$i] = i }; next }
    { name = $1; gsub(/"/, "", name)
      if (name == bench "_median") m = $(col[column])
      if (name == bench "_min") lo = $(col[column])
      if (name == bench "_max") hi = $(col[column]) }
    END { if (m == "") print "- - -"; else print m, lo, hi }' "$out/$1.csv"
}

missing=0
# row: label, unit, "median min max" of ours, "median min max" of the reference or "-",
# kind (ratio: ours/reference <= target; inverse: reference/ours <= target; absolute: ours <= target,
# the reference shown beside it when given; beyond: ours - reference <= target), target
row() {
  local label=$1 unit=$2 ours=$3 ref=$4 kind=$5 target=$6
  skip_reason=${skip_reason:-} awk -v label="$label" -v unit="$unit" -v ours="$ours" -v ref="$ref" -v kind="$kind" -v target="$target" '
    function fmt(x) { return (x >= 100 ? sprintf("%.0f", x) : x >= 10 ? sprintf("%.1f", x) : sprintf("%.2f", x)) }
    BEGIN {
      split(ours, o, " "); split(ref, r, " ")
      if (o[1] == "skipped") {
        why = ENVIRON["skip_reason"] != "" ? ENVIRON["skip_reason"] : "this build syncs with " ENVIRON["base_url"]
        printf "| %s | skipped: %s | | | %s | - |\n", label, why, target; exit 0 }
      if (o[1] == "-" || o[1] == "" || (kind != "absolute" && (r[1] == "-" || r[1] == ""))) {
        printf "| %s | not measured | | | %s | no |\n", label, target; exit 3 }
      mine = fmt(o[1]) " " unit " (" fmt(o[2]) "-" fmt(o[3]) ")"
      if (kind == "absolute") { ratio = "-"; holds = (o[1] <= target) ; shown = "<= " target " " unit
        reference = (r[1] == "-" || r[1] == "") ? "-" : fmt(r[1]) " " unit " (" fmt(r[2]) "-" fmt(r[3]) ")" }
      else if (kind == "beyond") { reference = fmt(r[1]) " " unit " (" fmt(r[2]) "-" fmt(r[3]) ")"
        ratio = sprintf("%+.2f %s", o[1] - r[1], unit); holds = (o[1] - r[1] <= target); shown = "<= +" target " " unit }
      else if (kind == "ratio") { reference = fmt(r[1]) " " unit " (" fmt(r[2]) "-" fmt(r[3]) ")"
        ratio = sprintf("%.2fx", o[1] / r[1]); holds = (o[1] / r[1] <= target); shown = "<= " target "x" }
      else { reference = fmt(r[1]) " " unit " (" fmt(r[2]) "-" fmt(r[3]) ")"
        ratio = sprintf("1/%.1f", r[1] / o[1]); holds = (r[1] / o[1] <= target); shown = ">= 1/" target }
      printf "| %s | %s | %s | %s | %s | %s |\n", label, mine, reference, ratio, shown, holds ? "yes" : "NO"
    }' || missing=1
}

mb() { awk '{ printf "%.1f %.1f %.1f\n", $1 / 1048576, $2 / 1048576, $3 / 1048576 }'; }
# The sum of two "median min max" figures, term by term ("- - -" when either is missing).
plus() { awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, " "); split(b, y, " ")
  if (x[1] == "-" || y[1] == "-" || x[1] == "" || y[1] == "") print "- - -"; else print x[1] + y[1], x[2] + y[2], x[3] + y[3] }'; }
# A figure shown without a target: label, unit, "median min max".
figure() {
  awk -v label="$1" -v unit="$2" -v ours="$3" 'BEGIN { split(ours, o, " ")
    if (o[1] == "-" || o[1] == "") { printf "| %s | not measured | | | - | - |\n", label; exit 3 }
    printf "| %s | %.1f %s (%.1f-%.1f) | - | - | - | - |\n", label, o[1], unit, o[2], o[3] }' || missing=1
}

data_rows() {
  local floor10 floor100 bare
  bare=$(from_csv frame 'BareWindowChange/iterations:20/manual_time' real_time)
  floor10=$(plus "$(from_csv refresh 'RefreshFloor/entries:10000/iterations:10/manual_time' real_time)" "$bare")
  floor100=$(plus "$(from_csv refresh 'RefreshFloor/entries:100000/iterations:5/manual_time' real_time)" "$bare")
  row "Ctrl+R to the refreshed list drawn, 10,000 bills (vs libcurl's exchanges + simdjson's parse + a bare frame)" ms \
    "$(from_csv refresh 'RefreshToFrame/entries:10000/tab:1/iterations:10/manual_time' real_time)" "$floor10" ratio 1.5
  row "Ctrl+R to the refreshed list drawn, 100,000 bills (vs the same floor)" ms \
    "$(from_csv refresh 'RefreshToFrame/entries:100000/tab:1/iterations:5/manual_time' real_time)" "$floor100" ratio 2
  row "a refresh that changes nothing, 100,000 bills: UI-thread CPU" ms \
    "$(from_csv same 'RefreshSameDesk/entries:100000/iterations:5' ui_cpu_ms)" - absolute 4
  row "anonymous memory, 100,000 bills: after 11 syncs (vs after the first)" MB \
    "$(from_csv memory 'RefreshMemory/entries:100000/iterations:1' anon_last_mb)" \
    "$(from_csv memory 'RefreshMemory/entries:100000/iterations:1' anon_first_mb)" ratio 1.2
  figure "session sync, 10,000 bills (session_sync_bench, wall)" ms "$(from_csv sync 'Refresh/entries:10000/iterations:5' real_time)"
  figure "session sync, 100,000 bills (session_sync_bench, wall)" ms "$(from_csv sync 'Refresh/entries:100000/iterations:5' real_time)"
  figure "longest UI stall in a sync of 100,000 bills" ms "$(from_csv sync 'Refresh/entries:100000/iterations:5' longest_ui_stall_ms)"
  figure "longest UI stall from a sign-out to the end of the sync of 100,000 bills it overtook" ms \
    "$(from_csv signout 'SignOutDuringRefresh/entries:100000/iterations:5' longest_ui_stall_ms)"
  figure "raw SQLite getString, its file held locked as the cache holds it (cache_bench)" us "$(from_csv cache RawGetString/held:1 real_time)"
  figure "raw SQLite getJson, its file held locked as the cache holds it (cache_bench)" us "$(from_csv cache RawGetJson/held:1 real_time)"
}
echo
echo "| measure | ours: median (range) | reference: median (range) | ratio | target | holds |"
echo "|---|---|---|---|---|---|"
startup_rows() {
  row "process start to first swap, login (no splash without a stored session)" ms "$(from_probe login first_swap_ms)" "$(from_probe login reference_first_swap_ms)" ratio 1.25
  row "login screen's own first frame (vs bare window's first frame)" ms "$(from_probe login screen_first_ms)" "$(from_probe login reference_first_swap_ms)" ratio 1.15
  row "login fully drawn, last new frame (vs bare window's first frame)" ms "$(from_probe login last_distinct_ms)" "$(from_probe login reference_first_swap_ms)" ratio 1.25
  row "digits lost of 12 typed from the window's mapping (vs bare window)" keys "$(from_probe login keys_lost)" "$(from_probe login reference_keys_lost)" absolute 0
  row "first typed digit on screen, signed out (vs bare window's focused TextInput)" ms "$(from_probe login first_key_ms)" "$(from_probe login reference_first_key_ms)" ratio 1.15
  row "CPU in the first 2.3 s, login" ms "$(from_probe login cpu_ms)" "$(from_probe login reference_cpu_ms)" ratio 1.5
  row "idle, unfocused window: frames drawn in $idle_seconds s (vs bare window)" frames "$(from_probe idle idle_swaps)" "$(from_probe idle reference_idle_swaps)" absolute 0
  row "idle, unfocused window: CPU in $idle_seconds s beyond the bare window's" ms "$(from_probe idle idle_cpu_ms)" "$(from_probe idle reference_idle_cpu_ms)" beyond 0
  row "anonymous PSS 2 s after the first swap, login" MB "$(from_probe login pss_anon_mb)" "$(from_probe login reference_pss_anon_mb)" ratio 1.3
  row "anonymous PSS 2 s after the first swap, home" MB "$(from_probe home pss_anon_mb)" "$(from_probe login reference_pss_anon_mb)" ratio 1.5
  row "boot with 100,000 cached bills: longest gap between frames, start to home drawn" ms "$(from_probe boot100k longest_gap_ms)" "$(from_probe boot100k reference_longest_gap_ms)" absolute 16.7
  row "boot with 100,000 cached bills: start to home drawn (vs bare first frame + simdjson parse)" ms "$(from_probe boot100k screen_first_ms)" "$(from_probe boot100k reference_floor_ms)" ratio 1.5
  skip_reason="$offline_skip" row "anonymous PSS 2 s after the first swap, 100,000 cached bills offline (vs the login screen, offline too)" MB \
    "$(from_probe offline pss_anon_mb)" "$(from_probe offline reference_pss_anon_mb)" ratio 3
  skip_reason="$signin_skip" row "sign-in, Return to home drawn, local service (vs curl's login, me and dashboard)" ms \
    "$(from_probe signin enter_to_home_ms)" "$(from_probe signin reference_ms)" ratio 1.25
  row "longest UI stall, boot with 10,000 cached bills" ms "$(from_csv stall 'BootWithCachedDesk/entries:10000/iterations:1' longest_stall_ms)" - absolute 8
  row "longest UI stall, boot with 100,000 cached bills" ms "$(from_csv stall 'BootWithCachedDesk/entries:100000/iterations:1' longest_stall_ms)" - absolute 16
}
startup_rows
for bills in 10,000 100,000; do
  row "reply decoding, $bills-bill dashboard, freeing timed, wall time (vs simdjson DOM)" MB/s "$(from_csv decode "DecodeReply/bills:${bills/,/}/real_time" bytes_per_second | mb)" "$(from_csv decode "SimdjsonDom/bills:${bills/,/}/real_time" bytes_per_second | mb)" inverse 4
done
row "cache getString, small row (vs raw SQLite, statement prepared once)" us "$(from_csv cache CacheGetString real_time)" "$(from_csv cache RawGetString/held:0 real_time)" ratio 1.2
row "cache getJson, small row (vs raw SQLite, statement prepared once)" us "$(from_csv cache CacheGetJson real_time)" "$(from_csv cache RawGetJson/held:0 real_time)" ratio 1.2
row "frame after a changed 100,000-bill desk, Orders tab (vs bare window change)" ms "$(from_csv frame 'SyncChangedDesk/entries:100000/tab:1/iterations:3/manual_time' real_time)" "$(from_csv frame 'BareWindowChange/iterations:20/manual_time' real_time)" ratio 1.3
data_rows

if [ "$missing" -ne 0 ]; then
  echo "run.sh: some figures were not measured; the logs:" >&2
  for log in "$out"/*.log; do echo "== $log" >&2; tail -n 5 "$log" >&2; done
  exit 1
fi
