#!/usr/bin/env bash
# Builds the fuzz targets in fuzz/ with clang's libFuzzer and runs each for a given time.
#
#   tools/fuzz.sh [SECONDS] [NAME...]     # default: 60 s each, every target
#
# NAME is a target without its prefix (reply_decoder, json_fast_path, media_type, payloads, text_form,
# local_date_time, cache_values). Inputs that libFuzzer finds are kept in
# <build>/corpus/NAME and reused by the next run; fuzz/corpus/NAME holds the seeds of the
# tree. A failing input is written to <build>/crashes/ and the script exits with status 1.
# <build> is the fuzz preset's tree, build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(reply_decoder json_fast_path media_type payloads text_form local_date_time cache_values)
build_dir=build/fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "$(nproc)"

mkdir -p "$build_dir/crashes"
failed=()
for name in "${names[@]}"; do
  corpus="$build_dir/corpus/$name"
  log="$build_dir/fuzz-$name.log"
  mkdir -p "$corpus"
  # One process, no forking; the seeds directory is read, new inputs go to the build's corpus.
  if QT_QPA_PLATFORM=offscreen "$build_dir/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build_dir/crashes/$name-" \
       "$corpus" "fuzz/corpus/$name" >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    failed+=("$name")
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -oE '(DONE|pulse|NEW|REDUCE|INITED) +cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
  echo "fuzz $name: $result, ${runs:-?} runs in ${seconds} s, ${cov:-no coverage line}, corpus $(ls "$corpus" | wc -l) inputs"
  if [ "$result" = FAILED ]; then tail -40 "$log"; fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failing inputs for ${failed[*]} are in $build_dir/crashes/" >&2
  exit 1
fi
