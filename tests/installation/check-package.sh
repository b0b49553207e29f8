#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks what it installs,
# unpacked into a scratch root: nothing of this machine is installed, changed
# or read beyond the build folder (the package's own checks under a real dpkg
# are `scripts/package.sh --try-install`).
#
#   check-package.sh CPACK BUILD_FOLDER VERSION
set -euo pipefail
cpack=$1 build=$2 version=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
step() { echo "-- $*"; }
# Runs a command that must succeed and say nothing on standard error.
quiet() {
  local err=$work/stderr
  "$@" 2>"$err" || { cat "$err" >&2; fail "$*"; }
  [ ! -s "$err" ] || { cat "$err" >&2; fail "$* wrote on standard error"; }
}

step "cpack"
(cd "$build" && "$cpack" -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail cpack; }
deb=$work/out/orvo-software-update_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb"

step "control fields"
[ "$(dpkg-deb --field "$deb" Package)" = orvo-software-update ] || fail "package name"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "version"
depends=$(dpkg-deb --field "$deb" Depends)
# Found by dpkg-shlibdeps from what the programs link, plus Qt's SQLite plugin.
for package in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libsqlite3-0 zlib1g libsodium23; do
  [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] || fail "Depends lacks $package: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share

step "programs"
[ "$("$root/usr/bin/orvo" --version)" = "orvo (Orvo Software Update) $version" ] || fail "orvo --version"
"$root/usr/bin/orvo" --help | grep -q '^  install-report ' || fail "orvo --help"
# The desktop program starts (pictures instead of a screen), keeps its files in
# the installation's program folder, <root>/var/lib/orvo-software-update for
# <root>/usr, and, as its installation serves the desktop here, registers
# nothing for the user.
home=$work/home
mkdir -p "$home/data" "$home/config"
env -u ORVO_APDIR -u ORVO_WINDIR -u ORVO_LOCALAPPDATA HOME="$home" XDG_DATA_HOME="$home/data" \
  XDG_CONFIG_HOME="$home/config" XDG_DATA_DIRS="$share:/usr/share" QT_QPA_PLATFORM=offscreen \
  ORVO_SCREENSHOTS="$work/shots" timeout 120 "$root/usr/bin/orvo-update" >"$work/gui.log" 2>&1 \
  || { cat "$work/gui.log"; fail "orvo-update"; }
compgen -G "$work/shots/*.png" >/dev/null || fail "orvo-update showed nothing"
apdir=$root/var/lib/orvo-software-update
[ -f "$apdir/Base/Conf/Emp.Inf" ] || fail "no Emp.Inf in $apdir"
[ -d "$apdir/Upd_Base/Scripts" ] || fail "no Upd_Base/Scripts in $apdir"
[ -z "$(ls -A "$home/data")" ] || fail "per-user files beside the installed ones: $(find "$home/data" -type f)"
# Where the desktop does not read the installation, the program registers its
# file types for the user as the installation describes them, its entries
# naming the program's icon, which it writes into the user's theme.
env -u ORVO_APDIR -u ORVO_WINDIR -u ORVO_LOCALAPPDATA HOME="$home" XDG_DATA_HOME="$home/data" \
  XDG_CONFIG_HOME="$home/config" XDG_DATA_DIRS=/usr/share QT_QPA_PLATFORM=offscreen \
  ORVO_SCREENSHOTS="$work/shots2" timeout 120 "$root/usr/bin/orvo-update" >"$work/gui.log" 2>&1 \
  || { cat "$work/gui.log"; fail "orvo-update (registering per user)"; }
for name in OrvoSUpd upd dbu orvor; do
  own=$home/data/mime/packages/${name}_auto_file.xml
  entry=$home/data/applications/${name}_auto_file.desktop
  [ -f "$own" ] && [ -f "$entry" ] || fail "no per-user registration of .$name"
  comment=$(sed -n 's|.*<comment>\(.*\)</comment>.*|\1|p' "$own")
  grep -qF "<comment>$comment</comment>" "$share/mime/packages/orvo-software-update.xml" \
    || fail "the installed MIME package describes .$name otherwise than the program: $comment"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -f "$home/data/icons/hicolor/scalable/apps/$icon.svg" ] || fail "per-user entry of .$name names icon '$icon'"
done
cmp "$home/data/icons/hicolor/scalable/apps/$icon.svg" "$share/icons/hicolor/scalable/apps/$icon.svg" \
  || fail "the program's own icon differs from the installed one"
# The package prepares the same folder as the program's first start does.
dpkg-deb -e "$deb" "$work/control"
mkdir -p "$work/post"
DPKG_ROOT=$work/post sh "$work/control/postinst" configure
diff <(sed "s|$root||" "$apdir/Base/Conf/Emp.Inf") "$work/post/var/lib/orvo-software-update/Base/Conf/Emp.Inf" \
  || fail "postinst writes another Emp.Inf than the program"
[ -d "$work/post/var/lib/orvo-software-update/Upd_Base/Scripts" ] || fail "postinst: no Upd_Base/Scripts"

step "desktop entry, MIME package, metainfo, icons"
entry=$share/applications/br.com.orvosistemas.OrvoSoftwareUpdate.desktop
quiet desktop-file-validate "$entry"
grep -qx 'Exec=orvo-update %f' "$entry" || fail "Exec"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] && [ -f "$share/icons/hicolor/48x48/apps/$icon.png" ] \
  || fail "icon $icon not installed"
quiet env XDG_DATA_DIRS="$share" update-mime-database "$share/mime"
for glob in OrvoSUpd:orvosupd upd:upd dbu:dbu orvor:orvor; do
  type=application/x-${glob#*:}-auto-file
  grep -q "^50:$type:\*\.${glob%%:*}:cs$" "$share/mime/globs2" || fail "no case-sensitive glob for $type"
  grep -q "$type;" "$entry" || fail "desktop entry does not open $type"
  [ -f "$share/icons/hicolor/scalable/mimetypes/${type//\//-}.svg" ] || fail "no icon for $type"
done
quiet appstreamcli validate --no-net --explain "$share/metainfo/br.com.orvosistemas.OrvoSoftwareUpdate.metainfo.xml"

step "manual pages and documentation"
for page in orvo orvo-update; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$share/man/man1/$page.1.gz" >"$work/$page.txt" 2>"$work/man.err" \
    || fail "man -l $page"
  [ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "man warnings for $page"; }
  grep -q "^NAME" "$work/$page.txt" || fail "$page.1 has no NAME"
done
# Every command that orvo lists has its section in orvo(1).
for command in $("$root/usr/bin/orvo" --help | sed -n 's/^  \([a-z-]*\)  .*/\1/p'); do
  grep -q "^   $command — " "$work/orvo.txt" || fail "orvo(1) does not describe $command"
done
for doc in README.md copyright changelog.gz docs/platform.md; do
  [ -f "$share/doc/orvo-software-update/$doc" ] || fail "no $doc under share/doc"
done

if command -v lintian >/dev/null; then
  step "lintian"
  lintian --fail-on error "$deb" || fail lintian
fi
echo "package checked: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
