#!/usr/bin/env bash
# Builds the release .deb and checks it the way a distribution would: lintian (pedantic,
# with informational tags), appstreamcli and desktop-file-validate on what it installs.
#   tools/package.sh [--check-reproducible] [BUILD_DIR] [extra cmake options...]
# BUILD_DIR defaults to the release preset's tree, build/release; the package and its -dbgsym
# .ddeb land there. --check-reproducible builds the same commit a second time in another
# folder and fails unless both packages are byte-identical (diffoscope shows what differs).
# Findings that remain are explained in README.md ("Building a release").
set -euo pipefail
cd "$(dirname "$0")/.."
check_reproducible=no
if [ "${1:-}" = "--check-reproducible" ]; then
  check_reproducible=yes
  shift
fi
build_dir=${1:-build/release}
shift || true
cmake_options=("$@")

bash tools/setup.sh --packaging
# Reproducible, as Debian's reproducible-builds practice asks: every time in the package
# (archive members, files) is the commit's, the build folder is mapped out of the debug
# information (cmake/DebianBuildFlags.cmake), and the build runs without address-space
# randomisation, because Qt 6.4's qmlcachegen orders the declarations of the C++ it writes
# by memory address.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
build_package() { # build folder
  cmake --preset release -B "$1" "${cmake_options[@]}"
  setarch "$(uname -m)" --addr-no-randomize cmake --build "$1" --parallel "$(nproc)"
  (cd "$1" && rm -f ./*.deb ./*.ddeb && cpack -G DEB)
  relative_dbgsym_sums "$1"/tavero-desk-dbgsym_*.ddeb
}
# CPack 3.25 writes the debug-symbol package's md5sums with its own staging folder in each
# path, where dpkg expects paths relative to the root (as in the main package): rewrite it.
relative_dbgsym_sums() { # .ddeb
  local unpacked
  unpacked=$(mktemp -d)
  dpkg-deb --raw-extract "$1" "$unpacked"
  sed -i -E 's#^([0-9a-f]{32}  )/.*/tavero-desk-[^/]*-dbgsym/#\1#' "$unpacked/DEBIAN/md5sums"
  dpkg-deb --root-owner-group -Zgzip --build "$unpacked" "$1" >/dev/null
  rm -rf "$unpacked"
}
build_package "$build_dir"
deb=$(ls "$build_dir"/tavero-desk_*.deb)

if [ "$check_reproducible" = yes ]; then
  second=$(mktemp -d /tmp/tavero-repro.XXXXXX)
  build_package "$second/build"
  for built in "$build_dir"/tavero-desk*_amd64.*deb; do
    again="$second/build/$(basename "$built")"
    if cmp -s "$built" "$again"; then
      echo "== reproducible: $(basename "$built") is byte-identical in $second/build"
    else
      echo "== NOT reproducible: $(basename "$built") differs between $build_dir and $second/build" >&2
      diffoscope --text - "$built" "$again" | head -200 >&2 || true
      exit 1
    fi
  done
  rm -rf "$second"
fi

status=0
echo "== lintian -I -E --pedantic $deb"
lintian -I -E --pedantic --allow-root "$deb" || status=1
staged=$(mktemp -d)
trap 'rm -rf "$staged"' EXIT
dpkg-deb -x "$deb" "$staged"
echo "== appstreamcli validate --pedantic"
appstreamcli validate --pedantic --no-net "$staged"/usr/share/metainfo/*.metainfo.xml || status=1
echo "== desktop-file-validate"
desktop-file-validate "$staged"/usr/share/applications/*.desktop || status=1
exit $status
