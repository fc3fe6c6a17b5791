#!/usr/bin/env bash
# Installs the Debian packages hengsu needs to build, run and test; only what is missing.
set -euo pipefail

# libqt6opengl6-dev: Qt Charts' CMake files look for Qt OpenGL, which its package does not pull in.
packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libqt6sql6-sqlite libqt6sql6-psql
  libgl-dev libssl-dev libzip-dev zipcmp zipmerge ziptool
  libgtest-dev libgmock-dev libbenchmark-dev
  postgresql postgresql-client libpq-dev sqlite3 libsqlite3-dev pgbouncer
  fonts-noto-cjk fonts-arphic-gbsn00lp xvfb xauth ccache qt6-translations-l10n poppler-utils
  unicode-data bzip2 dpkg-dev desktop-file-utils libopencc-dev python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
