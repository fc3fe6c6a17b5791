#!/usr/bin/env bash
# Starts or stops a throw-away PostgreSQL server on loopback for the tests, with
# PgBouncer in front of it in transaction pooling on the next port (as the desks
# of a clinic chain reach the server; the tests' own logins are looked up on the
# server through the test superuser).
#   scripts/pg.sh start   -> prints the HENGSU_TEST_PG_* variables to export
#   scripts/pg.sh stop
set -euo pipefail
dir=${HS_PG_DIR:-/tmp/hengsu-test-pg}
port=${HS_PG_PORT:-55432}
pool_port=${HS_PG_POOL_PORT:-$((port + 1))}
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
  pool=""
  bouncer=$(command -v pgbouncer || ls /usr/sbin/pgbouncer 2>/dev/null || true)
  if [[ -n "$bouncer" ]]; then
    mkdir -p "$dir/pool"
    if ! [[ -f "$dir/pool/pgbouncer.pid" ]] || ! kill -0 "$(cat "$dir/pool/pgbouncer.pid")" 2>/dev/null; then
      printf '"postgres" "%s"\n' "$pw" > "$dir/pool/userlist.txt"
      cat > "$dir/pool/pgbouncer.ini" <<EOF
[databases]
* = host=127.0.0.1 port=$port auth_user=postgres
[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $pool_port
unix_socket_dir =
pool_mode = transaction
auth_type = scram-sha-256
auth_file = $dir/pool/userlist.txt
max_client_conn = 1000
default_pool_size = 10
ignore_startup_parameters = extra_float_digits,options
server_login_retry = 1
logfile = $dir/pool/pgbouncer.log
pidfile = $dir/pool/pgbouncer.pid
EOF
      chown -R postgres:postgres "$dir/pool"; chmod 600 "$dir/pool/userlist.txt"
      as_pg "$bouncer" -q -d "$dir/pool/pgbouncer.ini"
    fi
    pool=" HENGSU_TEST_PG_POOL_PORT=$pool_port"
  fi
  echo "export HENGSU_TEST_PG_HOST=127.0.0.1 HENGSU_TEST_PG_PORT=$port HENGSU_TEST_PG_USER=postgres HENGSU_TEST_PG_PASSWORD=$pw HENGSU_TEST_PG_DB=postgres$pool"
  ;;
stop)
  if [[ -f "$dir/pool/pgbouncer.pid" ]]; then kill "$(cat "$dir/pool/pgbouncer.pid")" 2>/dev/null || true; fi
  if [[ -d "$dir/data" ]]; then as_pg "$bin/pg_ctl" -D "$dir/data" -m fast stop >/dev/null 2>&1 || true; fi
  ;;
*)
  echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
