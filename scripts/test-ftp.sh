#!/usr/bin/env bash
# A private FTP server for the tests: its own configuration, root folder and log under a new
# temporary folder, its own port on 127.0.0.1, nothing shared with a system server.
#
#   test-ftp.sh start [OWNER_PID]   start a server; prints KEY=VALUE lines:
#                                   kind, folder, root, dir, log, host, port, user, password
#                                   (dir: the remote folder the user may write, where tests
#                                   work; root: the local folder behind it)
#   test-ftp.sh stop FOLDER         stop the server of that folder and remove the folder
#
# With OWNER_PID a watchdog stops the server as soon as that process is gone, so a test that
# crashes or is killed leaves no server behind.
#
# Environment:
#   CORVANE_FTP_KIND      pyftpdlib (default): one user with full rights on the root;
#                         peer: the same server, scripted to misbehave where a test asks for it
#                         by name (tests/platform/inet/ftp_peer.py tells how);
#                         no-overwrite: the same server, refusing to rename onto an existing
#                         file (550), as a server with Windows rename rules;
#                         vsftpd: anonymous log-in with write rights in /pub (as root only:
#                         vsftpd changes to its own account and locks itself in its top
#                         folder, which must not be writable, hence the sub-folder);
#                         vsftpd-utf8: the same, announcing UTF8 (names on its disk are
#                         UTF-8 bytes); plain vsftpd takes and gives names as bytes
#   CORVANE_FTP_PASSWORD  the password (default corvane-test); vsftpd takes any password of
#                         the anonymous user, and refuses every other user
#   CORVANE_FTP_PYTHON    the Python that has pyftpdlib (default: /usr/bin/python3, else python3)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
peer_script=$here/../tests/platform/inet/ftp_peer.py
kind=${CORVANE_FTP_KIND:-pyftpdlib}
password=${CORVANE_FTP_PASSWORD:-corvane-test}

script_name=test-ftp
# shellcheck source=scripts/test-server-common.sh
. "$here/test-server-common.sh"

python_with_pyftpdlib() {
  local candidate
  for candidate in ${CORVANE_FTP_PYTHON:-} /usr/bin/python3 python3; do
    if command -v "$candidate" >/dev/null 2>&1 &&
      "$candidate" -c 'import pyftpdlib' >/dev/null 2>&1; then
      echo "$candidate"
      return 0
    fi
  done
  return 1
}

# Waits up to 10 s for $1 to exist while the process $2 runs.
wait_for_file() {
  for _ in $(seq 1 100); do
    [ -s "$1" ] && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

start_pyftpdlib() {
  local folder=$1 scripted=$2 overwrite=${3:-yes}
  local python
  python=$(python_with_pyftpdlib) || die "no Python with pyftpdlib (install python3-pyftpdlib)"
  [ -f "$peer_script" ] || die "no $peer_script"
  # The password goes through a file: a command line is visible to every user of the machine.
  (umask 077 && printf '%s\n' "$password" >"$folder/password")
  local flags=()
  [ "$scripted" = yes ] && flags+=(--scripted)
  [ "$overwrite" = yes ] || flags+=(--no-overwrite)
  setsid "$python" "$peer_script" --root "$folder/root" --user corvane \
    --password-file "$folder/password" --port-file "$folder/port" --log "$folder/server.log" \
    "${flags[@]}" </dev/null >"$folder/server.out" 2>&1 &
  echo $! >"$folder/pid"
  if ! wait_for_file "$folder/port" "$(cat "$folder/pid")"; then
    cat "$folder/server.out" >&2 || true
    return 1
  fi
  port=$(cat "$folder/port")
  user=corvane
  dir=/
  root=$folder/root
}

start_vsftpd() {
  local folder=$1 utf8=$2
  local program=${CORVANE_VSFTPD:-/usr/sbin/vsftpd}
  [ -x "$program" ] || die "no vsftpd program at $program (install vsftpd)"
  [ "$(id -u)" -eq 0 ] || die "vsftpd needs root here: it changes to the ftp account and chroots"
  id ftp >/dev/null 2>&1 || die "vsftpd needs the ftp account"
  # The top folder stays root's; the tests write in pub, as the ftp account. The empty folder
  # is vsftpd's own jail.
  mkdir "$folder/root/pub"
  chown ftp "$folder/root/pub"
  mkdir -p "$folder/empty"
  chmod 0755 "$folder/empty"
  # Ports below the kernel's range for outgoing connections: a run of uploads leaves thousands
  # of client ports waiting out their close, and one of those on a passive port makes vsftpd's
  # bind fail; when every try of a PASV meets one, the session dies.
  local low=20000 span=30000 ephemeral
  ephemeral=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 0)
  if [ "${ephemeral:-0}" -gt 12000 ]; then
    low=10000
    span=$((ephemeral - 10000 - 60))
  fi
  for _ in 1 2 3 4 5 6 7 8; do
    port=$((low + RANDOM % span))
    port_in_use "$port" && continue
    local pasv_min=$((low + RANDOM % span))
    cat >"$folder/vsftpd.conf" <<EOF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=YES
local_enable=NO
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_umask=022
anon_root=$folder/root
no_anon_password=NO
ftp_username=ftp
pasv_enable=YES
pasv_address=127.0.0.1
pasv_min_port=$pasv_min
pasv_max_port=$((pasv_min + 50))
port_enable=YES
connect_from_port_20=NO
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
xferlog_enable=YES
log_ftp_protocol=YES
vsftpd_log_file=$folder/server.log
dual_log_enable=NO
syslog_enable=NO
secure_chroot_dir=$folder/empty
max_per_ip=0
delay_failed_login=0
utf8_filesystem=$utf8
EOF
    setsid "$program" "$folder/vsftpd.conf" </dev/null >"$folder/server.out" 2>&1 &
    local pid=$!
    echo "$pid" >"$folder/pid"
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      if port_in_use "$port"; then
        user=anonymous
        dir=/pub
        root=$folder/root/pub
        return 0
      fi
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
  done
  cat "$folder/server.out" >&2 || true
  return 1
}

start() {
  local owner=${1:-}
  local folder
  folder=$(mktemp -d "${TMPDIR:-/tmp}/corvane-ftp.XXXXXX")
  chmod 0755 "$folder"
  mkdir "$folder/root"
  port=
  user=
  dir=
  root=
  local started=yes
  case $kind in
    pyftpdlib) start_pyftpdlib "$folder" no || started=no ;;
    peer) start_pyftpdlib "$folder" yes || started=no ;;
    no-overwrite) start_pyftpdlib "$folder" no no || started=no ;;
    vsftpd) start_vsftpd "$folder" NO || started=no ;;
    vsftpd-utf8) start_vsftpd "$folder" YES || started=no ;;
    *)
      rm -rf "$folder"
      die "unknown server kind $kind (pyftpdlib, peer, no-overwrite, vsftpd or vsftpd-utf8)"
      ;;
  esac
  if [ "$started" != yes ]; then
    stop "$folder"
    die "the $kind server did not start"
  fi

  if [ -n "$owner" ]; then
    watch_owner "$owner" "$folder" kill -0 "$(cat "$folder/pid")"
  fi

  echo "kind=$kind"
  echo "folder=$folder"
  echo "root=$root"
  echo "dir=$dir"
  echo "log=$folder/server.log"
  echo "host=127.0.0.1"
  echo "port=$port"
  echo "user=$user"
  echo "password=$password"
}

stop() {
  local folder=${1:-}
  [ -n "$folder" ] || die "stop needs the server's folder"
  [ -d "$folder" ] || return 0
  case $(basename "$folder") in
    corvane-ftp.*) ;;
    *) die "$folder is not a folder this script made" ;;
  esac
  if [ -f "$folder/pid" ]; then
    local pid
    pid=$(cat "$folder/pid")
    # The server leads its own process group (setsid): vsftpd's session processes go too.
    kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$pid" 2>/dev/null || true
  fi
  rm -rf "$folder"
}

run_server_command "$@"
