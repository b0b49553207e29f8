#!/usr/bin/env bash
# Installs what the build needs (Debian 12 packages) and builds the program and
# its tests into ./build. Safe to run again: only missing packages are installed
# and the build is incremental.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake make g++ pkg-config
  qt6-base-dev libqt6sql6-sqlite
  libqt6sql6-psql libpq-dev postgresql postgresql-client
  zlib1g-dev libdeflate-dev libsqlite3-dev sqlite3
  libsodium-dev minisign
  libgtest-dev
  fonts-dejavu-core qt6-translations-l10n
  xvfb xauth
  shared-mime-info desktop-file-utils
  dpkg-dev file man-db appstream
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq || true
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The build's own output goes to build/build.log; on failure its end is shown.
mkdir -p build
echo "Building into ./build (log: build/build.log)..."
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_DEVELOPER=ON && cmake --build build -j"$(nproc)"; } >build/build.log 2>&1; then
  tail -n 60 build/build.log
  echo "The build failed; the whole log is build/build.log." >&2
  exit 1
fi
echo "Build done."
