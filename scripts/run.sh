#!/usr/bin/env bash
# Installs what is missing, builds, creates a demo installation in build/bin on
# the embedded database if there is none yet, and starts hengsu.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh"
bin=${HS_BUILD_DIR:-$root/build}/bin
if [[ ! -f "$bin/db/hengsu.conf" ]]; then
  "$bin/hengsu-admin" init --demo --dir "$bin"
fi
# The schematic tongue pictures of the installation's tongue options (kept when there).
if [[ ! -d "$bin/image/tongue" ]]; then
  "$bin/hengsu-tongue" --dir "$bin" || echo "run.sh: the tongue pictures were not drawn" >&2
fi
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No desktop found (DISPLAY is not set); starting hengsu under Xvfb on :99." >&2
  Xvfb :99 -screen 0 1920x1080x24 >/dev/null 2>&1 &
  export DISPLAY=:99
  sleep 1
fi
exec "$bin/hengsu"
