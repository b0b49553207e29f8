#!/usr/bin/env bash
# Archive benchmark: `orvo pack` against `tar | gzip -9 | openssl enc -bf-ecb`
# (and the same pipeline backwards) on the same bytes, in paired runs that
# alternate which goes first, with 1 and 2 threads; then the peak memory of
# round trips of single files from 16 MB to 1 GB.
#
#   bench/archive/run.sh [BUILD_DIR]     (default: ./build)
#
# Environment: ROUNDS (3 paired runs), MIXED_MB (210), SMALL_FILES (20000),
# BIG_MB ("256 1024"), WORK (where the corpora go: bench/work/ of the
# checkout, never committed; about 5 GB free are needed).
#
# Corpora, made in the work folder: a mixed corpus of real files of this
# machine (program text and headers, shared libraries, compressed documents
# and images), 20,000 small files of 1 to 8 KB, single files of 16 MB, 256 MB
# and 1 GB. orvo syncs what it extracts before it reports it (the reference
# does not).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
rounds="${ROUNDS:-3}"
mixed_mb="${MIXED_MB:-210}"
small_files="${SMALL_FILES:-20000}"
big_mb="${BIG_MB:-256 1024}"
work="${WORK:-$root/bench/work}"

missing=()
[ -x /usr/bin/time ] || missing+=(time)
command -v openssl >/dev/null || missing+=(openssl)
command -v gzip >/dev/null || missing+=(gzip)
command -v tar >/dev/null || missing+=(tar)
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

mkdir -p "$work"
scratch="$(mktemp -d "$work/run.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
password="Bench-Password-1"
bfkey="0123456789ABCDEF0123456789ABCDEF"
bf=(-bf-ecb -K "$bfkey" -provider legacy -provider default)

# --- corpora (kept in the work folder between runs) ---------------------------
mixed="$work/mixed"
if [ ! -f "$work/mixed.done" ] || [ "$(cat "$work/mixed.done")" != "$mixed_mb" ]; then
  echo "Collecting the mixed corpus ($mixed_mb MB of this machine's files)..."
  rm -rf "$mixed"; mkdir -p "$mixed"
  take() { # QUOTA_MB FIND-ARGS... : copies files in name order up to the quota
    local quota=$(( $1 * 1024 * 1024 )); shift
    find "$@" -type f -size +0 -printf '%s %p\n' 2>/dev/null | sort -k2 |
      awk -v q="$quota" '{ if (t + $1 <= q) { t += $1; sub(/^[0-9]+ /, ""); print } }' |
      while IFS= read -r f; do cp --parents "$f" "$mixed/" 2>/dev/null || true; done
  }
  text_mb=$(( mixed_mb * 45 / 100 )); bin_mb=$(( mixed_mb * 40 / 100 )); comp_mb=$(( mixed_mb - text_mb - bin_mb ))
  take "$text_mb" /usr/include /usr/lib/python3 /usr/share/perl -regex '.*\.\(h\|hpp\|py\|pm\|pl\|txt\)'
  take "$bin_mb" /usr/lib/x86_64-linux-gnu -maxdepth 1 -name '*.so*'
  take "$comp_mb" /usr/share /usr/lib/python3 -regex '.*\.\(png\|jpg\|jpeg\|gif\|gz\|xz\|bz2\|zip\)'
  echo "$mixed_mb" > "$work/mixed.done"
fi
small="$work/small"
if [ ! -f "$work/small.done" ] || [ "$(cat "$work/small.done")" != "$small_files" ]; then
  echo "Writing $small_files small files..."
  rm -rf "$small"; mkdir -p "$small"
  "$gen" small "$small" "$small_files"
  echo "$small_files" > "$work/small.done"
fi
describe() { echo "$(find "$1" -type f | wc -l) files, $(du -sm --apparent-size "$1" | cut -f1) MB"; }
echo "Mixed corpus: $(describe "$mixed");  small files: $(describe "$small")"
echo

# --- timing --------------------------------------------------------------------
# Runs a command under GNU time; prints "seconds peak_kb".
measure() {
  local stats="$scratch/time.txt"
  /usr/bin/time -f "%e %M" -o "$stats" "$@" >/dev/null 2>"$scratch/err.txt" || { cat "$scratch/err.txt" >&2; return 1; }
  cat "$stats"
}
seconds() { measure "$@" | awk '{print $1}'; }
# ratio_runs NAME PREPARE ORVO REFERENCE: paired runs in alternating order;
# prints "min median max" of orvo/reference and keeps the last times.
summary() { sort -g | awk '{ v[NR] = $1 } END { printf "%.2f %.2f %.2f\n", v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[NR] }'; }
paired() {
  local prepare="$1" mine="$2" theirs="$3" i a b
  : > "$scratch/ratios"
  for ((i = 1; i <= rounds; i++)); do
    if (( i % 2 )); then
      $prepare mine; a=$(seconds bash -c "$mine"); $prepare theirs; b=$(seconds bash -c "$theirs")
    else
      $prepare theirs; b=$(seconds bash -c "$theirs"); $prepare mine; a=$(seconds bash -c "$mine")
    fi
    awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f\n", (b > 0 ? a / b : 0) }' >> "$scratch/ratios"
    echo "$a $b" > "$scratch/last"
  done
  summary < "$scratch/ratios"
}
row() { # LABEL "min med max" TARGET
  local lo me hi last_mine last_theirs
  read -r lo me hi <<<"$2"
  read -r last_mine last_theirs < "$scratch/last"
  printf "%-38s %6s %6s %6s   (%5.2f s / %5.2f s)  target %s\n" "$1" "$lo" "$me" "$hi" "$last_mine" "$last_theirs" "$3"
}

nothing() { :; }
clean_out() { # the output of the side about to run
  if [ "$1" = mine ]; then rm -rf "$scratch/out-orvo"; else rm -rf "$scratch/out-ref"; mkdir -p "$scratch/out-ref"; fi
  sync
}
results=()

for corpus in mixed small; do
  dir="$work/$corpus"
  parent="$(dirname "$dir")"; base="$(basename "$dir")"
  arc="$scratch/$corpus.OrvoSUpd"; tgz="$scratch/$corpus.tgz.bf"
  # The reference archive for extraction and testing, made once.
  tar -C "$parent" -cf - "$base" | gzip -9 | openssl enc "${bf[@]}" -out "$tgz"
  gz_size=$(tar -C "$parent" -cf - "$base" | gzip -9 | wc -c)
  for threads in 1 2; do
    ref_create="tar -C '$parent' -cf - '$base' | gzip -9 | openssl enc ${bf[*]} -out '$scratch/ref.bin'"
    my_create="rm -f '$arc'; '$orvo' --quiet pack create '$arc' --threads $threads --password '$password' '$dir'"
    r=$(paired nothing "$my_create" "$ref_create"); results+=("$(row "create, $corpus, $threads thread(s)" "$r" "$([ $corpus = mixed ] && echo '<= 0.55 on 2' || echo '<= 1.0')")")
    ratio=$(awk -v a="$(stat -c %s "$arc")" -v b="$gz_size" 'BEGIN { printf "%.3f", a / b }')
    results+=("$(printf "  size, %s: archive %d bytes / tar.gz (gzip -9) %d bytes = %s" "$corpus" "$(stat -c %s "$arc")" "$gz_size" "$ratio")")
    ref_extract="openssl enc -d ${bf[*]} -in '$tgz' | gzip -d | tar -C '$scratch/out-ref' -xf -"
    my_extract="'$orvo' --quiet pack extract '$arc' '$scratch/out-orvo' --restore-paths --threads $threads --password '$password'"
    r=$(paired clean_out "$my_extract" "$ref_extract"); results+=("$(row "extract, $corpus, $threads thread(s)" "$r" "<= 1.25")")
    # The round trip gives back the same bytes.
    diff -r "$dir" "$scratch/out-orvo" >/dev/null || { echo "extracted $corpus differs" >&2; exit 1; }
    ref_test="openssl enc -d ${bf[*]} -in '$tgz' | gzip -t"
    my_test="'$orvo' --quiet pack test '$arc' --threads $threads --password '$password'"
    r=$(paired nothing "$my_test" "$ref_test"); results+=("$(row "pack test, $corpus, $threads thread(s)" "$r" "<= 1.0 (small)")")
  done
  rm -rf "$scratch/out-orvo" "$scratch/out-ref" "$arc" "$tgz" "$scratch/ref.bin"
done

# --- peak memory ----------------------------------------------------------------
mem=()
for size in 16 $big_mb; do
  d="$scratch/mem-$size"; mkdir -p "$d"
  "$gen" bigfile "$d/big.bin" "$size"
  for threads in 1 2; do
    rm -rf "$d/big.OrvoSUpd" "$d/out"
    c=$(measure "$orvo" --quiet pack create "$d/big.OrvoSUpd" --threads "$threads" --password "$password" "$d/big.bin")
    x=$(measure "$orvo" --quiet pack extract "$d/big.OrvoSUpd" "$d/out" --threads "$threads" --password "$password")
    cmp -s "$d/big.bin" "$d/out/big.bin" || { echo "round trip of $size MB differs" >&2; exit 1; }
    read -r cs ck <<<"$c"; read -r xs xk <<<"$x"
    mem+=("$(printf "%5d MB, %d thread(s): create %6.2f s %4d MB peak, extract %6.2f s %4d MB peak" "$size" "$threads" "$cs" $((ck / 1024)) "$xs" $((xk / 1024)))")
  done
  rm -rf "$d"
done

echo "Ratios orvo / reference (wall time; min median max of $rounds paired runs; last pair's seconds)"
echo "reference: tar | gzip -9 | openssl enc -bf-ecb; backwards for extraction; openssl | gzip -t for test"
printf '%s\n' "${results[@]}"
echo
echo "Peak memory of round trips of single files (target: flat, <= 64 MB with threads)"
printf '%s\n' "${mem[@]}"
