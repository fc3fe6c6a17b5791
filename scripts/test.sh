#!/usr/bin/env bash
# Installs what is missing, builds, starts a PostgreSQL server on loopback and
# runs every test (SQLite and PostgreSQL backends, windows offscreen).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh"
# Without widgets the core, the admin tool and their tests must still configure:
# a library that pulled in Qt Widgets would fail here.
cmake -S "$root" -B "${HS_BUILD_DIR:-$root/build}-nogui" -G Ninja -DHS_BUILD_GUI=OFF >/dev/null
eval "$(bash "$root/scripts/pg.sh" start)"
trap 'bash "$root/scripts/pg.sh" stop' EXIT
export QT_QPA_PLATFORM=offscreen
cd "${HS_BUILD_DIR:-$root/build}"
# The knowledge's textbook figures, for the log (the test itself runs below).
HENGSU_SOURCE_DIR=$root ./tests/textbook_cases_test 2>/dev/null | grep -a "textbook cases" || true
ctest --output-on-failure --parallel 2 --timeout 900
