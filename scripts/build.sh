#!/usr/bin/env bash
# Configures and builds into build/ (programs in build/bin, tests in build/tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${HS_BUILD_DIR:-$root/build}
extra=()
if [[ "${CI:-}" == "true" ]]; then extra+=(-DHS_WERROR=ON); fi
if command -v ccache >/dev/null; then extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" "$@"
cmake --build "$build" --parallel "$(nproc)"
