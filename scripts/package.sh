#!/usr/bin/env bash
# Builds the Debian package orvo-software-update into build/packages (setting
# up and building first, as scripts/setup.sh does) and checks it with lintian,
# installed when missing.
#
#   ./scripts/package.sh                 # build and check the package
#   ./scripts/package.sh --try-install   # then install it with apt-get on this
#                                        # machine, check the installed program
#                                        # and remove it again (as root)
set -euo pipefail
cd "$(dirname "$0")/.."

try_install=no
case "${1:-}" in
  "") ;;
  --try-install) try_install=yes ;;
  *) echo "usage: $0 [--try-install]" >&2; exit 2 ;;
esac

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
./scripts/setup.sh
if ! command -v lintian >/dev/null; then
  echo "Installing: lintian"
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends lintian
fi

rm -rf build/packages
(cd build && cpack -G DEB -B "$PWD/packages" >packages.log 2>&1) || { cat build/packages.log; exit 1; }
deb=$(ls "$PWD"/build/packages/orvo-software-update_*.deb)
echo "Package: $deb"
dpkg-deb --field "$deb" Package Version Depends Recommends
echo "lintian:"
lintian --fail-on error "$deb" 2>&1 | grep -v 'root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || { echo "lintian found errors" >&2; exit 1; }

[ "$try_install" = yes ] || exit 0

# The whole life of the package on this machine: installed with its
# dependencies, used, removed, purged.
export DEBIAN_FRONTEND=noninteractive
check() { "$@" || { echo "FAILED: $*" >&2; exit 1; }; }
"${sudo[@]}" apt-get install -y -qq "$deb"
files=$(dpkg -L orvo-software-update)
check test "$(orvo --version)" = "orvo (Orvo Software Update) $(dpkg-deb --field "$deb" Version)"
check desktop-file-validate /usr/share/applications/br.com.orvosistemas.OrvoSoftwareUpdate.desktop
check appstreamcli validate --no-net /usr/share/metainfo/br.com.orvosistemas.OrvoSoftwareUpdate.metainfo.xml
check test -f /var/lib/orvo-software-update/Base/Conf/Emp.Inf
check grep -q 'application/x-orvosupd-auto-file:\*\.OrvoSUpd' /usr/share/mime/globs2
check man -l /usr/share/man/man1/orvo.1.gz >/dev/null
"${sudo[@]}" apt-get remove -y -qq orvo-software-update
for f in $files; do
  [ -d "$f" ] || check test ! -e "$f"
done
check test -f /var/lib/orvo-software-update/Base/Conf/Emp.Inf   # removal keeps the program's folder
"${sudo[@]}" apt-get purge -y -qq orvo-software-update
check test ! -e /var/lib/orvo-software-update
echo "Installed, checked, removed and purged: $(basename "$deb")"
