#!/usr/bin/env bash
# A private MariaDB server for the tests: its own data folder under a new temporary folder, its
# own port on 127.0.0.1 and its own socket, nothing shared with a system server.
#
#   test-mariadb.sh start [OWNER_PID]   start a server; prints KEY=VALUE lines:
#                                       folder, host, port, user, database
#   test-mariadb.sh stop FOLDER         stop the server of that folder and remove the folder
#   test-mariadb.sh restart FOLDER      start the server of that folder again, on its port, after
#                                       it was killed (a test of a server that goes away)
#
# With OWNER_PID a watchdog stops the server as soon as that process is gone, so a test that
# crashes or is killed leaves no server behind.
#
# Environment:
#   CORVANE_MARIADB_PASSWORD        the password of the user (default corvane-test)
#   CORVANE_MARIADB_TEMPLATE_CACHE  a folder in which an initialised data folder is kept; later
#                                   starts copy it instead of running mariadb-install-db again
#
# The server keeps MariaDB's own default sql_mode, as a user's server does: '"' quotes a string
# there, and the studio's SQL must quote names with the driver's identifier quote. Its texts are
# utf8mb4. As root the server runs as the `mysql` account.
set -euo pipefail
script_name=test-mariadb
# shellcheck source=scripts/test-server-common.sh
. "$(dirname "$0")/test-server-common.sh"

user_name=corvane
database=corvane
server=$(command -v mariadbd || true)
[ -n "$server" ] || server=/usr/sbin/mariadbd
install_db=$(command -v mariadb-install-db || true)
client=$(command -v mariadb || true)

if [ "$(id -u)" -eq 0 ]; then
  server_account=mysql
  as_server=(runuser -u "$server_account" --)
else
  server_account=$(id -un)
  as_server=()
fi

# Initialises a data folder at $1 (in a folder the server account owns); root may connect
# through the socket without a password.
init_data() {
  "${as_server[@]}" "$install_db" --no-defaults --datadir="$1" \
    --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve \
    >"$1.install.log" 2>&1 || {
    tail -n 20 "$1.install.log" >&2
    return 1
  }
  rm -f "$1.install.log"
}

# Puts a fresh data folder at $1/data, from the template cache when there is one.
make_data() {
  local folder=$1
  local cache=${CORVANE_MARIADB_TEMPLATE_CACHE:-}
  if [ -z "$cache" ]; then
    init_data "$folder/data"
    return
  fi
  copy_template "$folder/data" "$cache" "$("$server" --version)" init_data
}

# Runs SQL as root through the server's socket.
root_sql() {
  "$client" --no-defaults --protocol=socket -S "$1/socket" -u root -e "$2"
}

server_pid() {
  cat "$1/server.pid" 2>/dev/null || true
}

# Launches the server of folder $1 on port $2 in the background; answers 0 once it answers, else
# stops what it launched.
launch() {
  local folder=$1 port=$2
  "${as_server[@]}" "$server" --no-defaults --datadir="$folder/data" \
    --socket="$folder/socket" --port="$port" --bind-address=127.0.0.1 \
    --pid-file="$folder/server.pid" --log-error="$folder/server.log" --skip-name-resolve \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
    --innodb-flush-log-at-trx-commit=0 --innodb-buffer-pool-size=32M --skip-log-bin \
    </dev/null >/dev/null 2>&1 &
  local launched=$!
  for _ in $(seq 1 300); do
    if root_sql "$folder" "select 1" >/dev/null 2>&1; then
      echo "$port" >"$folder/port"
      return 0
    fi
    kill -0 "$launched" 2>/dev/null || break
    sleep 0.1
  done
  kill "$launched" 2>/dev/null || true
  wait "$launched" 2>/dev/null || true
  return 1
}

start() {
  local owner=${1:-}
  [ -x "$server" ] || die "no MariaDB server program (mariadbd)"
  [ -n "$install_db" ] || die "no mariadb-install-db"
  [ -n "$client" ] || die "no mariadb client"
  local folder
  folder=$(mktemp -d "${TMPDIR:-/tmp}/corvane-mariadb.XXXXXX")
  chmod 0755 "$folder"
  chown "$server_account" "$folder"
  if ! make_data "$folder"; then
    rm -rf "$folder"
    die "mariadb-install-db failed"
  fi
  chown -R "$server_account" "$folder/data"
  chmod 0700 "$folder/data"

  # Another test may take a port between the check and the bind: try a few.
  local port started=no
  for _ in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 30000))
    port_in_use "$port" && continue
    rm -f "$folder/server.pid"
    if launch "$folder" "$port"; then
      started=yes
      break
    fi
  done
  if [ "$started" != yes ]; then
    tail -n 20 "$folder/server.log" >&2 2>/dev/null || true
    rm -rf "$folder"
    die "the server did not start"
  fi

  # The tests connect over TCP as a user of their own, with the password.
  local password=${CORVANE_MARIADB_PASSWORD:-corvane-test}
  local quoted=${password//\\/\\\\}
  quoted=${quoted//\'/\\\'}
  if ! root_sql "$folder" "CREATE USER '$user_name'@'127.0.0.1' IDENTIFIED BY '$quoted';
      GRANT ALL ON *.* TO '$user_name'@'127.0.0.1';
      CREATE DATABASE $database;" >/dev/null; then
    stop "$folder"
    die "the user could not be made"
  fi

  if [ -n "$owner" ]; then
    watch_owner "$owner" "$folder" test -f "$folder/server.pid" -o -f "$folder/restarting"
  fi

  echo "folder=$folder"
  echo "host=127.0.0.1"
  echo "port=$port"
  echo "user=$user_name"
  echo "database=$database"
}

stop() {
  local folder=${1:-}
  [ -n "$folder" ] || die "stop needs the server's folder"
  [ -d "$folder" ] || return 0
  case $(basename "$folder") in
    corvane-mariadb.*) ;;
    *) die "$folder is not a folder this script made" ;;
  esac
  local pid
  pid=$(server_pid "$folder")
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    # Nothing of the data needs to survive: end the server at once.
    kill -KILL "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  rm -rf "$folder"
}

restart() {
  local folder=${1:-}
  [ -n "$folder" ] || die "restart needs the server's folder"
  case $(basename "$folder") in
    corvane-mariadb.*) ;;
    *) die "$folder is not a folder this script made" ;;
  esac
  [ -f "$folder/port" ] || die "$folder holds no server"
  local pid
  pid=$(server_pid "$folder")
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    die "the server of $folder still runs"
  fi
  # The watchdog takes a missing pid file for a server that ended.
  touch "$folder/restarting"
  launch "$folder" "$(cat "$folder/port")" || {
    rm -f "$folder/restarting"
    tail -n 20 "$folder/server.log" >&2 2>/dev/null || true
    die "the server did not start again"
  }
  rm -f "$folder/restarting"
}

if [ "${1:-}" = restart ]; then
  shift
  restart "$@"
  exit 0
fi
run_server_command "$@"
