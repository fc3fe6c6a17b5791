#!/usr/bin/env bash
# Builds and makes the Debian package a clinic installs: build/package/hengsu_<version>_<arch>.deb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${HS_BUILD_DIR:-$root/build}
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh"
cpack --config "$build/CPackConfig.cmake" -B "$build/package"
ls "$build"/package/hengsu_*.deb
