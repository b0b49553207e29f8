#!/usr/bin/env bash
# Starts a throwaway PostgreSQL server (as the tests do), runs the server
# benchmark at 50 alterations over 10 companies, then the time against the
# number of companies (1, 5, 10, 20), and stops the server. The server keeps
# PostgreSQL's own settings (it waits for the disk at each commit, as a real
# server does); ORVO_PG_DURABLE=0 takes the tests' settings instead.
#   bench/server/run.sh [BUILD_FOLDER]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
bench="$build/bench/server/orvo_bench_server"
dir="$(mktemp -d /tmp/orvo-bench-pg.XXXXXX)"
trap '"$root/tests/server/pg-test-cluster.sh" stop "$dir"' EXIT
ORVO_PG_DURABLE="${ORVO_PG_DURABLE:-1}" "$root/tests/server/pg-test-cluster.sh" start "$dir"
[ -f "$dir/absent" ] && { cat "$dir/absent"; exit 1; }
admin="postgresql://postgres@/postgres?host=$dir"
"$bench" "$admin" 10 50
echo
echo "companies  run (s)  psql (s)  ratio  run per company (s)"
for n in 1 5 10 20; do
  "$bench" "$admin" "$n" 50 | awk -v n="$n" '
    /^alteration run:/ { run = $3 }
    /^psql:/ { psql = $2 }
    END { printf "%9d  %7.3f  %8.3f  %5.2f  %.3f\n", n, run, psql, run / psql, run / n }'
done
