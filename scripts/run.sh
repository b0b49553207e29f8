#!/usr/bin/env bash
# Builds the program (installing what is missing) and starts the desktop
# program. Without a display it runs under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/src/app/orvo-update "$@"
fi
echo "No display: starting under a virtual X server (xvfb-run)."
exec xvfb-run -a ./build/src/app/orvo-update "$@"
