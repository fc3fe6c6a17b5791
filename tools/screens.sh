#!/usr/bin/env bash
# Writes PNG pictures of the real windows (login, main window, patient bar,
# the consultation with its option panels, results and tongue pictures, the
# updater during a download)
# into <build>/screens. Builds nothing: give it a build folder that holds
# bin/hengsu and bin/hengsu-admin.
#   bash tools/screens.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin=$build/bin
out=$build/screens
for program in hengsu hengsu-admin; do
  if [[ ! -x "$bin/$program" ]]; then
    echo "screens: $bin/$program is missing; build it first" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program reads its installation beside itself, so it runs from a copy in
# the demo installation's folder.
cp "$bin/hengsu" "$work/hengsu"
knowledge=()
if [[ -d "$bin/knowledge" ]]; then knowledge=(--knowledge "$bin/knowledge"); fi
if ! HENGSU_SOURCE_DIR=$root "$bin/hengsu-admin" init --demo --dir "$work" "${knowledge[@]}" \
  >"$work/init.txt"; then
  # The pictures need the clinic and its account more than the knowledge.
  echo "screens: the knowledge data did not load; going on without them" >&2
  "$bin/hengsu-admin" init --demo --force --no-knowledge --dir "$work" >"$work/init.txt"
fi
user=$(sed -n 's/^ *用户名: *//p' "$work/init.txt" | head -n1)
password=$(sed -n 's/^ *密码: *//p' "$work/init.txt" | head -n1)
if [[ -z "$user" || -z "$password" ]]; then
  echo "screens: the demo installation printed no account" >&2
  cat "$work/init.txt" >&2
  exit 1
fi

# The schematic tongue pictures of the demo's tongue options.
if [[ -x "$bin/hengsu-tongue" ]]; then
  "$bin/hengsu-tongue" --dir "$work" >&2 || echo "screens: the tongue pictures were not drawn" >&2
fi

mkdir -p "$out"
HENGSU_DEMO_USER=$user HENGSU_DEMO_PASSWORD=$password QT_QPA_PLATFORM=offscreen \
  "$work/hengsu" --screenshots "$out"
if [[ -x "$bin/renova" ]]; then
  QT_QPA_PLATFORM=offscreen "$bin/renova" --screenshot "$out/renova-download.png"
fi
echo "screens: pictures in $out"
