#!/usr/bin/env bash
# A throw-away PostgreSQL server for the test suite.
#   pg-test-server.sh start STATE_DIR   initdb into a new temporary directory, start the server on
#                                       a Unix socket there and a free port on 127.0.0.1 only,
#                                       and write its connection string to STATE_DIR/conninfo
#   pg-test-server.sh stop STATE_DIR    stop that server and remove its directory
# The server trusts local connections (it listens on nothing but 127.0.0.1 and a socket in a
# private directory) and holds nothing but test data. initdb refuses to run as root, so as root
# the server runs as the postgres system user. When no server can be started the start still
# succeeds without a conninfo file: each test process then starts a server of its own.
# With SHIPLOG_PG_DURABLE=1 the server flushes its commits to disk as a production server does
# (the benchmark's setting); otherwise it skips fsync, which tests do not need.
set -uo pipefail
action=${1:?start or stop}
state=${2:?state directory}
mkdir -p "$state"

bindir=""
for d in /usr/lib/postgresql/*/bin; do [ -x "$d/initdb" ] && bindir=$d; done
as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop_recorded() {
  if [ -f "$state/datadir" ]; then
    base=$(cat "$state/datadir")
    if [ -d "$base/data" ] && [ -n "$bindir" ]; then
      as_server "$bindir/pg_ctl" -D "$base/data" -m immediate -w stop >/dev/null 2>&1
    fi
    case "$base" in /tmp/shiplog-pgtest.*) rm -rf "$base" ;; esac
  fi
  rm -f "$state/conninfo" "$state/datadir"
}

case "$action" in
start)
  # A server an interrupted run left behind goes first.
  stop_recorded
  if [ -z "$bindir" ]; then echo "no PostgreSQL server installed: tests start their own or skip"; exit 0; fi
  base=$(mktemp -d /tmp/shiplog-pgtest.XXXXXX)
  chmod 700 "$base"
  [ "$(id -u)" -eq 0 ] && chown postgres "$base"
  echo "$base" > "$state/datadir"
  if ! as_server "$bindir/initdb" -D "$base/data" -U shiplog --auth=trust -E UTF8 --no-locale --no-sync \
       >"$base/initdb.log" 2>&1; then
    cat "$base/initdb.log"; echo "initdb failed: tests start their own servers"; exit 0
  fi
  durability="-F -c fsync=off"
  [ "${SHIPLOG_PG_DURABLE:-0}" = 1 ] && durability=""
  for attempt in 1 2 3 4 5 6 7 8; do
    port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    if as_server "$bindir/pg_ctl" -D "$base/data" -l "$base/server.log" -w -t 30 \
         -o "-k $base -h 127.0.0.1 -p $port -c max_connections=200 $durability" start >/dev/null 2>&1; then
      echo "host=$base port=$port user=shiplog dbname=postgres" > "$state/conninfo"
      echo "PostgreSQL test server on port $port (socket in $base)"
      exit 0
    fi
  done
  cat "$base/server.log"; echo "the server did not start: tests start their own servers"; exit 0
  ;;
stop)
  stop_recorded
  exit 0
  ;;
*) echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
