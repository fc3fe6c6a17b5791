#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks what a clinic gets:
# the programs, the knowledge data, the launcher, the menu entry with its icon
# and the declared dependencies.
#   check_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

(cd "$build" && cpack --config CPackConfig.cmake -B "$out" >"$out/cpack.log" 2>&1) \
  || { cat "$out/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$out"/hengsu_*_*.deb 2>/dev/null | head -n 1)
[[ -n "$deb" ]] || fail "no hengsu_*.deb in $out"
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

contents=$(dpkg-deb -c "$deb")
for f in ./opt/hengsu/hengsu ./opt/hengsu/renova ./opt/hengsu/hengsu-admin \
         ./opt/hengsu/hengsu-tongue ./opt/hengsu/knowledge/loc.aliases.tsv \
         ./usr/bin/hengsu ./usr/bin/hengsu-admin \
         ./usr/share/applications/hengsu.desktop \
         ./usr/share/icons/hicolor/scalable/apps/hengsu.svg; do
  grep -q " $f\( \|$\)" <<<"$contents" || fail "missing $f"
done
# Nothing of the tests or benchmarks goes to a clinic.
if grep -E "_test|bench" <<<"$contents"; then fail "test or benchmark files in the package"; fi
grep -E "^-rwx.* ./opt/hengsu/hengsu$" <<<"$contents" >/dev/null || fail "hengsu is not executable"

depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins \
         fonts-noto-cjk fonts-arphic-gbsn00lp libzip4 libssl3; do
  grep -q "\b$d\b" <<<"$depends" || fail "Depends lacks $d: $depends"
done

x=$out/x
dpkg-deb -x "$deb" "$x"
desktop=$x/usr/share/applications/hengsu.desktop
grep -qx "Name\[zh_CN\]=衡素诊疗台" "$desktop" || fail "the menu entry lacks its Chinese name"
grep -qx "Exec=hengsu" "$desktop" || fail "the menu entry does not start hengsu"
grep -qx "Icon=hengsu" "$desktop" || fail "the menu entry names no icon"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop"; fi
grep -q "<svg" "$x/usr/share/icons/hicolor/scalable/apps/hengsu.svg" || fail "the icon is no SVG"
[[ "$(readlink "$x/usr/bin/hengsu-admin")" == /opt/hengsu/hengsu-admin ]] || fail "hengsu-admin link"
sh -n "$x/usr/bin/hengsu" || fail "the launcher is no shell script"
