#!/usr/bin/env bash
# Runs every performance benchmark side by side with its reference and prints one table:
# median, range (minimum-maximum), ratio to the reference, the target, and whether it holds.
#
#   bench/run.sh                  configure and build the bench preset (build/bench), then
#                                 run everything with several repetitions
#   bench/run.sh DIR              the same in DIR, built already (-DTAVERO_BUILD_BENCHMARKS=ON)
#   bench/run.sh --smoke DIR      about 20 s: one short run of each figure in the built DIR;
#                                 prints the table and checks only that every figure was
#                                 measured (the test run uses this)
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
  cmake --build "$build" --parallel "$(nproc)" --target tavero_app bare_window swap_shim first_frame_probe \
    boot_stall_bench decode_bench cache_bench home_frame_bench >/dev/null
fi
b="$PWD/$build"
for program in bench/bare_window bench/libswap_shim.so bench/first_frame_probe bench/boot_stall_bench \
  bench/decode_bench bench/cache_bench bench/home_frame_bench linux/runner/tavero_app; do
  [ -e "$b/$program" ] || { echo "run.sh: $b/$program is missing (configure with -DTAVERO_BUILD_BENCHMARKS=ON)" >&2; exit 1; }
done

if $smoke; then
  runs=1; reps=2; min_time=0.01; frame_reps=2 # two: Google Benchmark reports no median of one
else
  runs=7; reps=7; min_time=0.5; frame_reps=5
fi

out=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$out"
}
trap cleanup EXIT

# An X server on a display it picks itself and writes to a file.
Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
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

echo "Measuring (display :$display, build $build)..." >&2
# The app and the bare window turn by turn, so that drift in the machine's speed over the
# minute this takes slows both alike.
probe login --reference "$b/bench/bare_window" -- "$b/linux/runner/tavero_app"
export base_url=$(sed -n 's/^TAVERO_BASE_URL:STRING=//p' "$b/CMakeCache.txt")
case "$base_url" in
  https://127.0.0.1:*) probe home --desk busy -- "$b/linux/runner/tavero_app" ;;
  *) echo "pss_anon_mb skipped - -" >"$out/home.txt" ;; # its boot would sync with $base_url
esac
gbench stall boot_stall_bench
gbench decode decode_bench --benchmark_min_time="$min_time"
gbench cache cache_bench --benchmark_min_time="$min_time"
reps=$frame_reps gbench frame home_frame_bench --benchmark_filter='SyncChangedDesk/entries:100000/tab:1|BareWindowChange'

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
# kind (ratio: ours/reference <= target; inverse: reference/ours <= target; absolute: ours <= target), target
row() {
  local label=$1 unit=$2 ours=$3 ref=$4 kind=$5 target=$6
  awk -v label="$label" -v unit="$unit" -v ours="$ours" -v ref="$ref" -v kind="$kind" -v target="$target" '
    function fmt(x) { return (x >= 100 ? sprintf("%.0f", x) : x >= 10 ? sprintf("%.1f", x) : sprintf("%.2f", x)) }
    BEGIN {
      split(ours, o, " "); split(ref, r, " ")
      if (o[1] == "skipped") {
        printf "| %s | skipped: this build syncs with %s | | | %s | - |\n", label, ENVIRON["base_url"], target; exit 0 }
      if (o[1] == "-" || o[1] == "" || (kind != "absolute" && (r[1] == "-" || r[1] == ""))) {
        printf "| %s | not measured | | | %s | no |\n", label, target; exit 3 }
      mine = fmt(o[1]) " " unit " (" fmt(o[2]) "-" fmt(o[3]) ")"
      if (kind == "absolute") { reference = "-"; ratio = "-"; holds = (o[1] <= target) ; shown = "<= " target " " unit }
      else if (kind == "ratio") { reference = fmt(r[1]) " " unit " (" fmt(r[2]) "-" fmt(r[3]) ")"
        ratio = sprintf("%.2fx", o[1] / r[1]); holds = (o[1] / r[1] <= target); shown = "<= " target "x" }
      else { reference = fmt(r[1]) " " unit " (" fmt(r[2]) "-" fmt(r[3]) ")"
        ratio = sprintf("1/%.1f", r[1] / o[1]); holds = (r[1] / o[1] <= target); shown = ">= 1/" target }
      printf "| %s | %s | %s | %s | %s | %s |\n", label, mine, reference, ratio, shown, holds ? "yes" : "NO"
    }' || missing=1
}

mb() { awk '{ printf "%.1f %.1f %.1f\n", $1 / 1048576, $2 / 1048576, $3 / 1048576 }'; }
echo
echo "| measure | ours: median (range) | reference: median (range) | ratio | target | holds |"
echo "|---|---|---|---|---|---|"
row "process start to first swap, login" ms "$(from_probe login first_swap_ms)" "$(from_probe login reference_first_swap_ms)" ratio 1.25
row "login fully drawn (last new frame)" ms "$(from_probe login last_distinct_ms)" "$(from_probe login reference_last_distinct_ms)" ratio 1.5
row "CPU in the first 2.3 s, login" ms "$(from_probe login cpu_ms)" "$(from_probe login reference_cpu_ms)" ratio 2
row "anonymous PSS 2 s after the first swap, login" MB "$(from_probe login pss_anon_mb)" "$(from_probe login reference_pss_anon_mb)" ratio 1.3
row "anonymous PSS 2 s after the first swap, home" MB "$(from_probe home pss_anon_mb)" "$(from_probe login reference_pss_anon_mb)" ratio 1.5
row "longest UI stall, boot with 10,000 cached bills" ms "$(from_csv stall 'BootWithCachedDesk/entries:10000/iterations:1' longest_stall_ms)" - absolute 8
row "longest UI stall, boot with 100,000 cached bills" ms "$(from_csv stall 'BootWithCachedDesk/entries:100000/iterations:1' longest_stall_ms)" - absolute 16
row "reply decoding, 10,000-bill dashboard (vs simdjson DOM)" MB/s "$(from_csv decode DecodeReply bytes_per_second | mb)" "$(from_csv decode SimdjsonDom bytes_per_second | mb)" inverse 8
row "cache getString, small row (vs raw SQLite)" us "$(from_csv cache CacheGetString real_time)" "$(from_csv cache RawGetString real_time)" ratio 1.5
row "cache getJson, small row (vs raw SQLite)" us "$(from_csv cache CacheGetJson real_time)" "$(from_csv cache RawGetJson real_time)" ratio 1.5
row "frame after a changed 100,000-bill desk, Orders tab (vs bare window change)" ms "$(from_csv frame 'SyncChangedDesk/entries:100000/tab:1/iterations:3/manual_time' real_time)" "$(from_csv frame 'BareWindowChange/iterations:20/manual_time' real_time)" ratio 1.3

if [ "$missing" -ne 0 ]; then
  echo "run.sh: some figures were not measured; the logs:" >&2
  for log in "$out"/*.log; do echo "== $log" >&2; tail -n 5 "$log" >&2; done
  exit 1
fi
