# What the test-server scripts of this folder share; sourced, never run. The sourcing script sets
# script_name (and server_account where it keeps a template cache) and defines start and stop.

die() {
  echo "$script_name: $*" >&2
  exit 1
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Stops the server of folder $2 through the script's stop once the process $1 is gone or the
# command after them (the server's own sign of life) fails. It runs detached from the caller's
# output, so that reading the script's output ends.
watch_owner() {
  local owner=$1 folder=$2
  shift 2
  (
    while kill -0 "$owner" 2>/dev/null && "$@"; do
      sleep 0.5
    done
    if [ -d "$folder" ]; then
      stop "$folder"
    fi
  ) </dev/null >/dev/null 2>&1 &
  disown
}

# Copies an initialised data folder from the template cache $2 to $1. The cache is made afresh,
# by the command after $3 with the folder to initialise appended, whenever the server's version
# $3 differs from the one it was made by: a data folder of another version may not start.
copy_template() {
  local target=$1 cache=$2 version=$3
  shift 3
  mkdir -p "$(dirname "$cache")"
  (
    flock 9
    if [ ! -d "$cache" ] || [ "$(cat "$cache.version" 2>/dev/null)" != "$version" ]; then
      local scratch
      scratch=$(mktemp -d "${TMPDIR:-/tmp}/$script_name-template.XXXXXX")
      chown "$server_account" "$scratch"
      "$@" "$scratch/data"
      rm -rf "$cache.new"
      cp -a "$scratch/data" "$cache.new"
      rm -rf "$scratch" "$cache"
      mv "$cache.new" "$cache"
      echo "$version" >"$cache.version"
    fi
  ) 9>"$cache.lock"
  cp -a "$cache" "$target"
}

run_server_command() {
  case "${1:-}" in
    start)
      shift
      start "$@"
      ;;
    stop)
      shift
      stop "$@"
      ;;
    *)
      echo "usage: $0 start [OWNER_PID] | stop FOLDER" >&2
      exit 2
      ;;
  esac
}
