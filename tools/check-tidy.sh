#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the project's own .cpp files, using the
# compile commands of a configured build directory. Any finding fails the run (exit 1).
#
#   tools/check-tidy.sh BUILD_DIR [DIR...]
#
# BUILD_DIR  a configured build (CMAKE_EXPORT_COMPILE_COMMANDS is on in CMakeLists.txt), e.g.
#            build/dev; its generated sources (moc, autogen, qrc, qmlcache) are never checked.
# DIR...     top-level source folders to check. The default is the code that ships, app and
#            linux, which the test run checks; add devservice tests bench for the rest. Only
#            files that git tracks and that the build compiles are checked.
#
# Each translation unit takes a few seconds of parsing (Qt Quick, QCoro, nlohmann::json) and
# as much again of matching; the files run in parallel, one clang-tidy per core.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: tools/check-tidy.sh BUILD_DIR [DIR...]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "$1" && pwd)
shift
dirs=("$@")
if [ ${#dirs[@]} -eq 0 ]; then dirs=(app linux); fi

tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
if [ -z "$tidy" ]; then
  echo "check-tidy: clang-tidy is not installed (tools/setup.sh installs it)" >&2
  exit 2
fi
if [ ! -f "$build_dir/compile_commands.json" ]; then
  echo "check-tidy: $build_dir/compile_commands.json is missing; configure the build first" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The project's tracked .cpp files in the chosen folders, as absolute paths.
(cd "$root" && git ls-files -- "${dirs[@]/%//*.cpp}") | sed "s|^|$root/|" >"$work/tracked"

# A copy of the compile commands holding only those files, without g++'s -fcoroutines, which
# clang does not know (its C++20 mode has coroutines already), and without the precompiled
# header CMake includes for g++ (clang cannot read g++'s .gch; each source includes what it
# needs itself, which this also keeps true).
python3 - "$build_dir/compile_commands.json" "$work/tracked" "$work/compile_commands.json" "$work/files" <<'EOF'
import json, os, re, sys
commands, tracked, out, listed = sys.argv[1:5]
wanted = set(open(tracked).read().split())
kept, files = [], []
for entry in json.load(open(commands)):
    path = os.path.normpath(os.path.join(entry['directory'], entry['file']))
    if path not in wanted or path in files:
        continue
    if 'command' in entry:
        entry['command'] = re.sub(r' -fcoroutines| -Winvalid-pch| -include \S*cmake_pch\.hxx', '',
                                  entry['command'])
    if 'arguments' in entry:
        args = entry['arguments']
        pch = {i for i, a in enumerate(args) if a == '-include' and args[i + 1].endswith('cmake_pch.hxx')}
        entry['arguments'] = [a for i, a in enumerate(args) if i not in pch and i - 1 not in pch
                              and a not in ('-fcoroutines', '-Winvalid-pch')]
    kept.append(entry)
    files.append(path)
json.dump(kept, open(out, 'w'))
open(listed, 'w').write(''.join(f + '\n' for f in files))
EOF
count=$(wc -l <"$work/files")
if [ "$count" -eq 0 ]; then
  echo "check-tidy: the build compiles none of the files in: ${dirs[*]}" >&2
  exit 2
fi

# Findings in the project's own headers count too; Qt's and the build directory's do not.
header_filter="^$root/(app|linux|macos|devservice|tests|bench|fuzz|tools)/"
echo "check-tidy: $count files in ${dirs[*]} with $("$tidy" --version | grep -o 'version [0-9.]*')"
mkdir "$work/out"
export tidy work header_filter
status=0
# One output file per translation unit, printed whole afterwards, so parallel runs never
# interleave their findings.
xargs -P "$(nproc)" -I{} bash -c \
  'out="$work/out/$(printf %s "{}" | tr / _)"
   "$tidy" -p "$work" --quiet --header-filter="$header_filter" "{}" >"$out" 2>&1 || echo "{}" >>"$out.failed"' \
  <"$work/files" || status=$?
failed=0
for f in "$work"/out/*; do
  case "$f" in *.failed) failed=$((failed + 1)); continue ;; esac
  # clang-tidy prints "N warnings generated" and the like on stderr even with --quiet.
  grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$f" || true
done
if [ "$status" -ne 0 ] || [ "$failed" -ne 0 ]; then
  echo "check-tidy: findings in $failed of $count files (see above)" >&2
  exit 1
fi
echo "check-tidy: no findings in $count files"
