#!/usr/bin/env bash
# Installs the Debian packages the project needs, and only those that are missing.
#   install-deps.sh build   what building needs (compilers, libraries, the JDK for javac and JNI)
#   install-deps.sh test    that, plus the servers, drivers and tools the tests run against
# Safe to run again: when everything is present it does nothing and needs no network.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache pkg-config qt6-base-dev libexpat1-dev libboost-regex-dev unixodbc-dev
  libcurl4-openssl-dev libsqlite3-dev libgtest-dev libbenchmark-dev libssl-dev default-jdk-headless
  # the library-call data source passes a run-time number of texts through libffi
  libffi-dev
  # the fixed-pitch faces of the editor font pickers
  libfontconfig-dev
  # the linker (see CMakeLists.txt)
  lld
  # the item views' file-type pictures: the MIME type of a file and its theme icon
  shared-mime-info adwaita-icon-theme
)
test_packages=(
  # ODBC data sources; MDB Tools' driver is one the studio does not know
  libsqliteodbc odbc-postgresql postgresql odbc-mariadb mariadb-server odbc-mdbtools
  # the command-line view of the ODBC ini files the data-source tests check against
  odbcinst
  # JDBC drivers
  libpostgresql-jdbc-java libxerial-sqlite-jdbc-java
  # FTP deployment and mail
  python3-pyftpdlib vsftpd python3-aiosmtpd
  # the content types of mail attachments (/etc/mime.types)
  media-types
  # the FTP benchmark measures deployment beside the curl program
  curl
  # https fetches: certificates made at test time, and the system store the layer falls back on
  openssl ca-certificates
  # independent references the tests check against; scripts run by /usr/bin/python3
  python3 python3-cryptography libxml2-utils sqlite3 locales poppler-utils
  # the credits scene's frames are dumped as bitmaps and read back by the imaging library
  python3-pil
  # the zone rules the date tags and their Python reference both read
  tzdata
  # real HTML with scripts, by other authors, that the syntax colouring is checked on
  nodejs libjs-underscore python3-dev
  # the desktop entry and file types are checked with the desktop's own tools
  desktop-file-utils xdg-utils
  # the studio under a real X server with a window manager, driven by keys, clicks and screenshots
  xvfb openbox xdotool x11-utils x11-apps
  # the Text options' face list is checked against fc-list, with a third monospaced face
  fontconfig fonts-freefont-ttf
)

case "${1:-build}" in
  build) ;;
  test) packages+=("${test_packages[@]}") ;;
  *)
    echo "usage: install-deps.sh build|test" >&2
    exit 2
    ;;
esac

# US English is the reference locale of the date formatter's tests; German, with its decimal
# comma, shows that the component runtime's number and date texts do not follow the locale.
ensure_locale() {
  local name
  for name in en_US de_DE; do
    locale -a 2>/dev/null | grep -qix "${name}.utf8" && continue
    "${as_root[@]}" localedef -i "$name" -f UTF-8 "${name}.UTF-8"
  done
}

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  as_root=(false)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  [ "${1:-build}" = test ] && ensure_locale
  exit 0
fi

if [ "${as_root[0]:-}" = false ]; then
  echo "install-deps: missing packages (${missing[*]}) and neither root nor sudo" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# One update, and only when the package lists cannot serve what is missing.
if ! "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null 2>&1; then
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if [ "${1:-build}" = test ]; then
  ensure_locale
fi
