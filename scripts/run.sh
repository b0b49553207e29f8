#!/usr/bin/env bash
# Builds the program (installing what is missing) and starts the desktop
# program orvo-update, passing on the arguments (a file to act on).
# With a display the program opens there. Without one it runs under a virtual
# X server: every dialog it shows, then its main window, are saved as pictures
# in build/screenshots, the dialogs are dismissed and the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
program=./build/src/app/orvo-update
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "$@"
fi
shots="$PWD/build/screenshots"
rm -rf "$shots"
echo "No display: running orvo-update under a virtual X server (xvfb-run)."
ORVO_SCREENSHOTS="$shots" xvfb-run -a "$program" "$@"
echo "Pictures of what it showed:"
ls -1 "$shots" | sed "s|^|  $shots/|"
