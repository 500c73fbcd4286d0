#!/usr/bin/env bash
# Builds the release .deb and checks it the way a distribution would: lintian (pedantic,
# with informational tags), appstreamcli and desktop-file-validate on what it installs.
#   tools/package.sh [BUILD_DIR] [extra cmake options...]
# BUILD_DIR defaults to the release preset's tree, build/release; the package and its -dbgsym
# .ddeb land there.
# Findings that remain are explained in README.md ("Building a release").
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build/release}
shift || true

bash tools/setup.sh --packaging
cmake --preset release -B "$build_dir" "$@"
cmake --build "$build_dir" --parallel "$(nproc)"
(cd "$build_dir" && rm -f ./*.deb ./*.ddeb && cpack -G DEB)
deb=$(ls "$build_dir"/tavero-desk_*.deb)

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
