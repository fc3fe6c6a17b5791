#!/usr/bin/env bash
# Writes PNG pictures of the real windows (login, main window, patient bar,
# the consultation with its option panels, results and tongue pictures, the
# settings pages, administration dialogs and clinic sign-up,
# the updater during a download)
# into <build>/screens. Builds nothing: give it a build folder that holds
# bin/hengsu-screens (with bin/hengsu-admin and bin/hengsu-tongue beside it,
# which make its throw-away demo installation).
#   bash tools/screens.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin=$build/bin
out=$build/screens
for program in hengsu-screens hengsu-admin; do
  if [[ ! -x "$bin/$program" ]]; then
    echo "screens: $bin/$program is missing; build it first" >&2
    exit 1
  fi
done

mkdir -p "$out"
HENGSU_SOURCE_DIR=$root QT_QPA_PLATFORM=offscreen "$bin/hengsu-screens" "$out"
if [[ -x "$bin/renova" ]]; then
  QT_QPA_PLATFORM=offscreen "$bin/renova" --screenshot "$out/renova-download.png"
fi
echo "screens: pictures in $out"
