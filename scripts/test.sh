#!/usr/bin/env bash
# Installs what is missing, builds, starts a PostgreSQL server on loopback (with
# PgBouncer in front of it; the failover test makes a primary and standby of its own) and
# runs every test (SQLite and PostgreSQL backends, windows offscreen).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh"
# Without widgets the core, the admin tool and their tests must still build
# (each library's link check among them): a library that pulled in Qt Widgets
# or a window would fail here.
nogui=("-DHS_BUILD_GUI=OFF")
if [[ "${CI:-}" == "true" ]]; then nogui+=(-DHS_WERROR=ON); fi
if command -v ccache >/dev/null; then nogui+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "${HS_BUILD_DIR:-$root/build}-nogui" -G Ninja "${nogui[@]}" >/dev/null
cmake --build "${HS_BUILD_DIR:-$root/build}-nogui" --parallel "$(nproc)"
# The PostgreSQL tests must run: a server that does not start fails the run,
# and with HENGSU_TEST_REQUIRE_PG a test never skips for a missing server.
trap 'bash "$root/scripts/pg.sh" stop' EXIT
if ! pgenv=$(bash "$root/scripts/pg.sh" start) || [[ "$pgenv" != export\ HENGSU_TEST_PG_* ]]; then
  echo "test.sh: the PostgreSQL test server did not start (see ${HS_PG_DIR:-/tmp/hengsu-test-pg}/log)" >&2
  exit 1
fi
eval "$pgenv"
export HENGSU_TEST_REQUIRE_PG=1
export QT_QPA_PLATFORM=offscreen
cd "${HS_BUILD_DIR:-$root/build}"
# The knowledge's figures, for the log (the tests themselves run below): the
# development cases the rules were written from, and the held-out accuracy.
HENGSU_SOURCE_DIR=$root ./tests/textbook_cases_test 2>/dev/null | grep -a "development cases" || true
HENGSU_SOURCE_DIR=$root ./tests/free_text_cases_test 2>/dev/null | grep -a "development cases\|held-out accuracy" || true
ctest --output-on-failure --parallel 2 --timeout 900
