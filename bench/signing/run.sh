#!/usr/bin/env bash
# Signature benchmark: how long `orvo pack verify` takes on a package of
# 200 MB, against `orvo pack test` of the same package (target: at most
# 1.1 times), and against minisign verifying its own signature of the same
# bytes and b2sum hashing them (BLAKE2b, as the signature does).
#
#   bench/signing/run.sh [BUILD_DIR]     (default: ./build)
#
# Environment: PACKAGE_MB (200), RUNS (3; the best of them counts), TMPDIR
# (where the files go; about 3 x PACKAGE_MB of free space is needed).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
package_mb="${PACKAGE_MB:-200}"
runs="${RUNS:-3}"

missing=()
[ -x /usr/bin/time ] || missing+=(time)
command -v minisign >/dev/null || missing+=(minisign)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

orvo="$build/src/cli/orvo"
gen="$build/bench/archive/orvo_archive_bench"
if ! cmake --build "$build" --target orvo orvo_archive_bench -j2 >/dev/null; then
  [ -x "$orvo" ] && [ -x "$gen" ] || { echo "the build failed" >&2; exit 1; }
  echo "The build failed; using the programs built before." >&2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/orvo-signing-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# The trusted keys of the run stay in the run's folder.
export XDG_CONFIG_HOME="$work/config"
password="Bench-Password-1"

# Seconds of the fastest of $runs runs of a command (output thrown away).
best() {
  local i t min=""
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f "%e" -o "$work/time.txt" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    t=$(cat "$work/time.txt")
    min=$(awk -v a="$min" -v b="$t" 'BEGIN { print (a == "" || b < a ? b : a) }')
  done
  echo "$min"
}
mbps() { awk -v mb="$1" -v s="$2" 'BEGIN { printf "%.0f", (s > 0 ? mb / s : 0) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }

echo "Generating a corpus and packing it into a package of $package_mb MB..."
mkdir -p "$work/corpus"
"$gen" corpus "$work/corpus" "$package_mb" >/dev/null
package="$work/bench.OrvoSUpd"
"$orvo" --quiet pack create "$package" --password "$password" "$work/corpus"/* >/dev/null
# The corpus compresses: incompressible bytes make up the difference.
short=$((package_mb * 1000000 - $(stat -c %s "$package")))
if [ "$short" -gt 0 ]; then
  head -c "$short" /dev/urandom >"$work/corpus/random.bin"
  rm -f "$package"
  "$orvo" --quiet pack create "$package" --password "$password" "$work/corpus"/* >/dev/null
fi
rm -rf "$work/corpus"
"$orvo" keys generate "$work/casa" --no-passphrase >/dev/null
"$orvo" pack sign "$package" "$work/casa.key" >/dev/null
minisign -G -W -p "$work/ms.pub" -s "$work/ms.key" >/dev/null 2>&1
minisign -S -s "$work/ms.key" -m "$package" -x "$work/bench.minisig" >/dev/null
mb=$(awk -v b="$(stat -c %s "$package")" 'BEGIN { printf "%.1f", b / 1e6 }')
echo "Package: $mb MB, signed"
echo

cat "$package" >/dev/null # in the page cache for every contender alike
t_test=$(best "$orvo" --quiet pack test "$package" --password "$password")
t_verify=$(best "$orvo" --quiet pack verify "$package" --key "$work/casa.pub")
t_minisign=$(best minisign -V -p "$work/ms.pub" -m "$package" -x "$work/bench.minisig")
t_b2sum=$(best b2sum "$package")

printf '%-44s %8s %8s\n' "best of $runs runs" seconds MB/s
printf '%-44s %8s %8s\n' "orvo pack test (every block read and checked)" "$t_test" "$(mbps "$mb" "$t_test")"
printf '%-44s %8s %8s\n' "orvo pack verify (signature)" "$t_verify" "$(mbps "$mb" "$t_verify")"
printf '%-44s %8s %8s\n' "minisign -V (its own signature)" "$t_minisign" "$(mbps "$mb" "$t_minisign")"
printf '%-44s %8s %8s\n' "b2sum" "$t_b2sum" "$(mbps "$mb" "$t_b2sum")"
echo
echo "verify / test:     $(ratio "$t_verify" "$t_test")   (target: at most 1.1)"
echo "verify / minisign: $(ratio "$t_verify" "$t_minisign")"
