#!/usr/bin/env bash
# Archive benchmark: times `orvo pack` against gzip -9 and openssl Blowfish on
# the same bytes, in one run on this machine, and measures the peak memory of
# a round trip of one large file.
#
#   bench/archive/run.sh [BUILD_DIR]     (default: ./build)
#
# Environment: CORPUS_MB (200), BIG_MB (1024), TMPDIR (where the files go;
# about 3 x BIG_MB of free space is needed).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
corpus_mb="${CORPUS_MB:-200}"
big_mb="${BIG_MB:-1024}"

# Tools: GNU time for the peak memory, gzip and openssl for the comparison;
# a minimal system lacks some of them.
missing=()
[ -x /usr/bin/time ] || missing+=(time)
command -v openssl >/dev/null || missing+=(openssl)
command -v gzip >/dev/null || missing+=(gzip)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
for tool in gzip openssl; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

orvo="$build/src/cli/orvo"
gen="$build/bench/archive/orvo_archive_bench"
if ! cmake --build "$build" --target orvo orvo_archive_bench -j2 >/dev/null; then
  [ -x "$orvo" ] && [ -x "$gen" ] || { echo "the build failed" >&2; exit 1; }
  echo "The build failed; using the programs built before." >&2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/orvo-archive-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/gz" "$work/out-orvo" "$work/out-base"
password="Bench-Password-1"
bfkey="0123456789ABCDEF0123456789ABCDEF"
bf=(-bf-ecb -K "$bfkey" -provider legacy -provider default)

# Runs a command under GNU time; prints "seconds peak_kb".
measure() {
  local stats="$work/time.txt"
  /usr/bin/time -f "%e %M" -o "$stats" "$@" >/dev/null
  cat "$stats"
}
# The smaller of two runs (the machine is shared).
best() {
  local a b
  a=$("$@" | awk '{print $1}')
  b=$("$@" | awk '{print $1}')
  awk -v a="$a" -v b="$b" 'BEGIN { print (a < b ? a : b) }'
}
mbps() { awk -v mb="$1" -v s="$2" 'BEGIN { printf "%.1f", (s > 0 ? mb / s : 0) }'; }

echo "Generating a corpus of $corpus_mb MB (program text, incompressible bytes, binary records)..."
"$gen" corpus "$work/corpus" "$corpus_mb"
bytes=$(cat "$work/corpus"/* | wc -c)
mb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }')
echo "Corpus: $mb MB in $(ls "$work/corpus" | wc -l) files"
echo

# --- create ---------------------------------------------------------------
orvo_create() {
  rm -f "$work/bench.OrvoSUpd"
  measure "$orvo" --quiet pack create "$work/bench.OrvoSUpd" --password "$password" "$work/corpus"/*
}
gzip_all() {
  local f start end
  start=$(date +%s.%N)
  for f in "$work/corpus"/*; do gzip -9 -c "$f" > "$work/gz/$(basename "$f").gz"; done
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f 0\n", e - s }'
}
t_create=$(best orvo_create)
t_gzip=$(best gzip_all)
archive_mb=$(awk -v b="$(stat -c %s "$work/bench.OrvoSUpd")" 'BEGIN { printf "%.1f", b / 1e6 }')
gz_mb=$(awk -v b="$(cat "$work/gz"/* | wc -c)" 'BEGIN { printf "%.1f", b / 1e6 }')

# --- extract ----------------------------------------------------------------
# The same work done by the best-known tools: inflate what gzip made, and
# decipher with Blowfish ECB as many bytes as the archive holds.
head -c "$(stat -c %s "$work/bench.OrvoSUpd")" /dev/urandom > "$work/plain-for-bf.bin"
openssl enc "${bf[@]}" -in "$work/plain-for-bf.bin" -out "$work/bf.bin"
orvo_extract() {
  rm -rf "$work/out-orvo"
  measure "$orvo" --quiet pack extract "$work/bench.OrvoSUpd" "$work/out-orvo" --password "$password"
}
gunzip_all() {
  local f start end
  start=$(date +%s.%N)
  for f in "$work/gz"/*.gz; do gzip -d -c "$f" > "$work/out-base/$(basename "$f" .gz)"; done
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f 0\n", e - s }'
}
openssl_decrypt() {
  measure openssl enc -d "${bf[@]}" -in "$work/bf.bin" -out "$work/bf.dec"
}
t_extract=$(best orvo_extract)
t_gunzip=$(best gunzip_all)
t_bf=$(best openssl_decrypt)
for f in "$work/corpus"/*; do cmp -s "$f" "$work/out-orvo/$(basename "$f")" || { echo "extracted $f differs" >&2; exit 1; }; done
t_base=$(awk -v a="$t_gunzip" -v b="$t_bf" 'BEGIN { print a + b }')

# --- peak memory -------------------------------------------------------------
rm -rf "$work/corpus" "$work/gz" "$work/out-base" "$work/out-orvo" "$work/bf.bin" "$work/bf.dec" "$work/plain-for-bf.bin"
peak_roundtrip() { # MB -> "create_kb extract_kb"
  local size="$1" dir="$work/mem-$1"
  mkdir -p "$dir"
  "$gen" bigfile "$dir/big.bin" "$size"
  local c x
  c=$(measure "$orvo" --quiet pack create "$dir/big.OrvoSUpd" --level 1 --password "$password" "$dir/big.bin" | awk '{print $2}')
  x=$(measure "$orvo" --quiet pack extract "$dir/big.OrvoSUpd" "$dir/out" --password "$password" | awk '{print $2}')
  cmp -s "$dir/big.bin" "$dir/out/big.bin" || { echo "round trip of $size MB differs" >&2; exit 1; }
  rm -rf "$dir"
  echo "$c $x"
}
small=$(peak_roundtrip 16)
large=$(peak_roundtrip "$big_mb")

echo "Stage                         seconds      MB/s"
printf "orvo pack create (enc, max)  %8.2f  %8s\n" "$t_create" "$(mbps "$mb" "$t_create")"
printf "gzip -9                      %8.2f  %8s\n" "$t_gzip" "$(mbps "$mb" "$t_gzip")"
printf "orvo pack extract            %8.2f  %8s\n" "$t_extract" "$(mbps "$mb" "$t_extract")"
printf "gzip -d                      %8.2f  %8s\n" "$t_gunzip" "$(mbps "$mb" "$t_gunzip")"
printf "openssl enc -d -bf-ecb       %8.2f  %8s  (%s MB)\n" "$t_bf" "$(mbps "$archive_mb" "$t_bf")" "$archive_mb"
echo
echo "Sizes: archive $archive_mb MB, gzip -9 $gz_mb MB"
awk -v a="$t_create" -v b="$t_gzip" 'BEGIN { printf "Create ratio  orvo / gzip -9            = %.3f (target 1.15)\n", a / b }'
awk -v a="$t_extract" -v b="$t_base" 'BEGIN { printf "Extract ratio orvo / (gzip -d + openssl) = %.3f (target 1.25)\n", a / b }'
read -r sc sx <<<"$small"
read -r lc lx <<<"$large"
echo "Peak memory, round trip of 16 MB:   create $((sc / 1024)) MB, extract $((sx / 1024)) MB"
echo "Peak memory, round trip of $big_mb MB: create $((lc / 1024)) MB, extract $((lx / 1024)) MB"
