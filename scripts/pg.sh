#!/usr/bin/env bash
# Starts or stops a throw-away PostgreSQL server on loopback for the tests.
#   scripts/pg.sh start   -> prints the HENGSU_TEST_PG_* variables to export
#   scripts/pg.sh stop
set -euo pipefail
dir=${HS_PG_DIR:-/tmp/hengsu-test-pg}
port=${HS_PG_PORT:-55432}
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
as_pg() { runuser -u postgres -- "$@"; }

case "${1:-}" in
start)
  if [[ -f "$dir/data/postmaster.pid" ]] && as_pg "$bin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
    :
  else
    rm -rf "$dir"
    mkdir -p "$dir"
    chown postgres:postgres "$dir"
    pw=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
    echo "$pw" > "$dir/pw"
    chmod 600 "$dir/pw"; chown postgres "$dir/pw"
    as_pg "$bin/initdb" -D "$dir/data" -U postgres --auth=scram-sha-256 --pwfile="$dir/pw" -E UTF8 --locale=C.UTF-8 >/dev/null
    as_pg "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c max_connections=200" start >/dev/null
  fi
  pw=$(cat "$dir/pw")
  echo "export HENGSU_TEST_PG_HOST=127.0.0.1 HENGSU_TEST_PG_PORT=$port HENGSU_TEST_PG_USER=postgres HENGSU_TEST_PG_PASSWORD=$pw HENGSU_TEST_PG_DB=postgres"
  ;;
stop)
  if [[ -d "$dir/data" ]]; then as_pg "$bin/pg_ctl" -D "$dir/data" -m fast stop >/dev/null 2>&1 || true; fi
  ;;
*)
  echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
