#!/usr/bin/env bash
# Checks that every C++ file git tracks is laid out as .clang-format says (clang-format 14;
# the one .clang-format at the root). Prints the files that differ and exits 1.
#
#   tools/check-format.sh          check only
#   tools/check-format.sh --fix    reformat those files in place
set -euo pipefail
cd "$(dirname "$0")/.."

fix=false
case "${1:-}" in
  "") ;;
  --fix) fix=true ;;
  *) echo "usage: tools/check-format.sh [--fix]" >&2; exit 2 ;;
esac

format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "check-format: clang-format is not installed (tools/setup.sh installs it)" >&2
  exit 2
fi

mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.cc' '*.c' '*.mm')
if [ ${#files[@]} -eq 0 ]; then
  echo "check-format: no C++ files found" >&2
  exit 2
fi

if $fix; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 "$format" -i --style=file
  echo "check-format: reformatted ${#files[@]} files where they differed"
  exit 0
fi

# --dry-run --Werror fails on any difference; one clang-format per file, in parallel, names
# the files exactly.
mapfile -t differ < <(printf '%s\0' "${files[@]}" |
  xargs -0 -P "$(nproc)" -I{} sh -c '"$0" --dry-run --Werror --style=file "$1" >/dev/null 2>&1 || echo "$1"' \
    "$format" {} | sort)
if [ ${#differ[@]} -ne 0 ]; then
  printf '%s\n' "${differ[@]}"
  echo "check-format: ${#differ[@]} of ${#files[@]} files differ from .clang-format (tools/check-format.sh --fix)" >&2
  exit 1
fi
echo "check-format: all ${#files[@]} files are formatted"
