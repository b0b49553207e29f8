#!/usr/bin/env bash
# The program's main job. Builds the program (installing what is missing),
# then runs the whole road of an update package on a throwaway demo in a new
# folder (scripts/demo.sh): a software house builds a package, a customer site
# with two companies installs it with `orvo install`; it prints where every
# file went, each company's alterations and final schema, and how to open the
# same demo in the desktop program. Nothing outside the demo folder is touched.
#
#   scripts/run.sh [FOLDER]           the demo, in FOLDER (a new folder) or in
#                                     a new build/demo.XXXXXX
#   scripts/run.sh --desktop [FILE]   the desktop program orvo-update, acting
#                                     on FILE. With a display it opens there.
#                                     Without one it runs under a virtual X
#                                     server: every dialog it shows, then its
#                                     main window, are saved as pictures in
#                                     build/screenshots, the dialogs are
#                                     dismissed and the program ends.
set -euo pipefail
# FOLDER and FILE are named from the caller's folder; made absolute here,
# before the script moves to the repository.
caller="$PWD"
absolute() { case "$1" in /*) printf '%s' "$1" ;; *) printf '%s' "$caller/$1" ;; esac; }
cd "$(dirname "$0")/.."
./scripts/setup.sh

if [ "${1:-}" != "--desktop" ]; then
  [ $# -eq 0 ] || set -- "$(absolute "$1")" "${@:2}"
  exec ./scripts/demo.sh "$@"
fi
shift
[ $# -eq 0 ] || set -- "$(absolute "$1")" "${@:2}"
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
