#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests that need a database server.
#   pg-test-cluster.sh start DIR   initdb into DIR/data and start a server that
#                                  listens only on a Unix socket in DIR (no TCP)
#   pg-test-cluster.sh stop DIR    stop it and remove DIR
# The tests run as root and PostgreSQL refuses to run as root: the server runs
# as the unprivileged "postgres" user of the Debian package. Local connections
# are trusted (the socket lives in a folder only its owner can reach). When
# the server programs are not installed, start leaves a note in DIR/absent and
# the tests that need the server skip, saying why. The tests' server does not
# wait for the disk (fsync off); ORVO_PG_DURABLE=1 keeps PostgreSQL's own
# settings, as a real server has them (the benchmark uses that).
set -euo pipefail
action=${1:?start or stop}
dir=${2:?folder}

bindir=""
for candidate in /usr/lib/postgresql/*/bin; do
  [ -x "$candidate/initdb" ] && bindir=$candidate
done

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# The server runs as another user, who may not reach the current folder.
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
dir="$(realpath -m "$dir")"
cd /
case "$action" in
start)
  if [ -d "$dir" ]; then "$self" stop "$dir" || true; fi
  mkdir -p "$dir"
  if [ -z "$bindir" ] || { [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; }; then
    echo "PostgreSQL server programs not found (Debian package postgresql)" >"$dir/absent"
    echo "no PostgreSQL server: the tests that need one will skip"
    exit 0
  fi
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi
  chmod 700 "$dir"
  as_owner "$bindir/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log"; exit 1; }
  options="-c listen_addresses='' -c unix_socket_directories='$dir' -c max_connections=60"
  if [ "${ORVO_PG_DURABLE:-0}" != 1 ]; then
    options="$options -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
  fi
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "$options" start >/dev/null \
    || { cat "$dir/server.log"; exit 1; }
  echo "PostgreSQL test server at $dir"
  ;;
stop)
  if [ -n "$bindir" ] && [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
