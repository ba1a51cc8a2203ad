#!/usr/bin/env bash
# A private PostgreSQL 15 server for the tests: its own data folder under a new temporary folder,
# its own port on 127.0.0.1, nothing shared with a system server.
#
#   test-postgres.sh start [OWNER_PID]   start a server; prints KEY=VALUE lines:
#                                        folder, host, port, user, database
#   test-postgres.sh stop FOLDER         stop the server of that folder and remove the folder
#
# With OWNER_PID a watchdog stops the server as soon as that process is gone, so a test that
# crashes or is killed leaves no server behind.
#
# Environment:
#   CORVANE_PG_PASSWORD        the password of the user (default corvane-test)
#   CORVANE_PG_TEMPLATE_CACHE  a folder in which an initialised cluster is kept; later starts copy
#                              it instead of running initdb again
#   CORVANE_PG_BIN             the server's programs (default /usr/lib/postgresql/15/bin)
#
# initdb refuses to run as root: as root the server runs as the `postgres` account.
set -euo pipefail
script_name=test-postgres
# shellcheck source=scripts/test-server-common.sh
. "$(dirname "$0")/test-server-common.sh"

bin=${CORVANE_PG_BIN:-/usr/lib/postgresql/15/bin}
pg_user_name=corvane
database=postgres

if [ "$(id -u)" -eq 0 ]; then
  server_account=postgres
  as_server=(runuser -u "$server_account" --)
else
  server_account=$(id -un)
  as_server=()
fi

# Initialises a cluster in $1 (a folder the server account owns).
init_cluster() {
  "${as_server[@]}" "$bin/initdb" -D "$1" -U "$pg_user_name" --auth-local=trust \
    --auth-host=scram-sha-256 -E UTF8 --locale=C --no-sync --no-instructions >/dev/null
}

# Puts a fresh cluster at $1/data, from the template cache when there is one.
make_data() {
  local folder=$1
  local cache=${CORVANE_PG_TEMPLATE_CACHE:-}
  if [ -z "$cache" ]; then
    init_cluster "$folder/data"
    return
  fi
  local major
  major=$("$bin/pg_ctl" --version | sed -n 's/.* \([0-9][0-9]*\)\..*/\1/p')
  copy_template "$folder/data" "$cache" "$major" init_cluster
}

start() {
  local owner=${1:-}
  [ -x "$bin/pg_ctl" ] || die "no PostgreSQL server programs in $bin"
  local folder
  folder=$(mktemp -d "${TMPDIR:-/tmp}/corvane-pg.XXXXXX")
  chmod 0755 "$folder"
  chown "$server_account" "$folder"
  if ! make_data "$folder"; then
    rm -rf "$folder"
    die "initdb failed"
  fi
  chown -R "$server_account" "$folder/data"
  chmod 0700 "$folder/data"

  # Another test may take a port between the check and the bind: try a few.
  local port started=no
  for _ in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 30000))
    port_in_use "$port" && continue
    if "${as_server[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 30 \
      -o "-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories=$folder -c fsync=off -c full_page_writes=off -c synchronous_commit=off" \
      start >/dev/null 2>&1; then
      started=yes
      break
    fi
  done
  if [ "$started" != yes ]; then
    tail -n 20 "$folder/server.log" >&2 2>/dev/null || true
    rm -rf "$folder"
    die "the server did not start"
  fi

  # Local connections are trusted; the tests connect over TCP with the password.
  local password=${CORVANE_PG_PASSWORD:-corvane-test}
  local quoted=${password//\'/\'\'}
  if ! "${as_server[@]}" "$bin/psql" -X -q -h "$folder" -p "$port" -U "$pg_user_name" \
    -d "$database" -c "ALTER ROLE $pg_user_name PASSWORD '$quoted'" >/dev/null; then
    stop "$folder"
    die "the password could not be set"
  fi

  if [ -n "$owner" ]; then
    watch_owner "$owner" "$folder" test -f "$folder/data/postmaster.pid"
  fi

  echo "folder=$folder"
  echo "host=127.0.0.1"
  echo "port=$port"
  echo "user=$pg_user_name"
  echo "database=$database"
}

stop() {
  local folder=${1:-}
  [ -n "$folder" ] || die "stop needs the server's folder"
  [ -d "$folder" ] || return 0
  case $(basename "$folder") in
    corvane-pg.*) ;;
    *) die "$folder is not a folder this script made" ;;
  esac
  if [ -f "$folder/data/postmaster.pid" ]; then
    "${as_server[@]}" "$bin/pg_ctl" -D "$folder/data" -m immediate -w -t 30 stop >/dev/null 2>&1 ||
      true
  fi
  rm -rf "$folder"
}

run_server_command "$@"
