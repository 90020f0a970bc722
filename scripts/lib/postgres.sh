# A private PostgreSQL for tests: pg_start runs initdb and a server on a free loopback port in a
# temporary folder and exports VANTRELL_TEST_PG; pg_stop stops it and removes the folder.
# Source this file; both functions return non-zero on failure.

# The newest installed server unless PG_BIN says otherwise (the Debian package's version varies by release).
if [ -z "${PG_BIN:-}" ]; then
  PG_BIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)"
  PG_BIN="${PG_BIN:-/usr/lib/postgresql/15/bin}"
fi

_pg_as_owner() {
  # postgres refuses to run as root; as root we run it as the Debian 'postgres' user.
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

_pg_free_port() {
  # A random high port nothing answers on (bash only: no interpreter needed on a fresh machine). Another
  # program may still take it before the server binds; pg_start then tries another one.
  local port i
  for i in $(seq 1 50); do
    port=$((20000 + RANDOM % 40000))
    if ! (: </dev/tcp/127.0.0.1/$port) 2>/dev/null; then echo "$port"; return 0; fi
  done
  return 1
}

pg_start() {
  if [ ! -x "$PG_BIN/initdb" ]; then
    echo "pg_start: no PostgreSQL binaries in $PG_BIN" >&2
    return 1
  fi
  PG_DIR="$(mktemp -d /tmp/vantrell-pg.XXXXXX)" || return 1
  chmod 755 "$PG_DIR"
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$PG_DIR"; fi
  if ! _pg_as_owner "$PG_BIN/initdb" -D "$PG_DIR/data" -U postgres -A trust --no-sync >"$PG_DIR/initdb.log" 2>&1; then
    echo "pg_start: initdb failed:" >&2; cat "$PG_DIR/initdb.log" >&2
    return 1
  fi
  local port attempt started=0
  for attempt in 1 2 3 4 5; do
    port="$(_pg_free_port)" || break
    if _pg_as_owner "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w -t 60 \
         -o "-p $port -k $PG_DIR -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c max_connections=300" \
         start >/dev/null 2>&1; then
      started=1
      break
    fi
    # A port taken between the probe and the bind: try another; anything else fails the same way again.
    grep -q 'could not bind\|Address already in use' "$PG_DIR/server.log" 2>/dev/null || break
  done
  if [ "$started" -ne 1 ]; then
    echo "pg_start: the server did not start:" >&2; cat "$PG_DIR/server.log" >&2
    return 1
  fi
  if ! _pg_as_owner "$PG_BIN/psql" -h 127.0.0.1 -p "$port" -U postgres -d postgres -q \
       -c "CREATE DATABASE vantrell_test" >/dev/null 2>&1; then
    echo "pg_start: could not create the test database" >&2
    pg_stop
    return 1
  fi
  export VANTRELL_TEST_PG="postgresql://postgres@127.0.0.1:$port/vantrell_test"
  export PG_DIR
  echo "pg_start: PostgreSQL on 127.0.0.1:$port ($PG_DIR)"
}

pg_stop() {
  [ -n "${PG_DIR:-}" ] && [ -d "$PG_DIR" ] || return 0
  # A server that does not stop in time is stopped hard, so none is left running on a removed folder.
  if [ -f "$PG_DIR/data/postmaster.pid" ] &&
     ! _pg_as_owner "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m fast -w -t 30 stop >/dev/null 2>&1; then
    _pg_as_owner "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
  fi
  rm -rf "$PG_DIR"
  unset PG_DIR VANTRELL_TEST_PG
}
