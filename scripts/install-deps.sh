#!/usr/bin/env bash
# Installs every Debian package the project needs, and only those that are missing.
# Safe to run again: when everything is present it does nothing and needs no network.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ ccache pkg-config qt6-base-dev libexpat1-dev libboost-regex-dev unixodbc-dev
  libcurl4-openssl-dev libgtest-dev libbenchmark-dev libssl-dev
  # ODBC data sources
  libsqliteodbc odbc-postgresql postgresql
  # Java
  default-jdk-headless libpostgresql-jdbc-java libxerial-sqlite-jdbc-java
  # FTP deployment and mail
  python3-pyftpdlib vsftpd python3-aiosmtpd
  # independent references the tests check against
  libxml2-utils python3-cryptography sqlite3 locales
)

# US English is the reference locale of the date formatter's tests.
ensure_locale() {
  locale -a 2>/dev/null | grep -qix 'en_US.utf8' && return 0
  "${as_root[@]}" localedef -i en_US -f UTF-8 en_US.UTF-8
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
  ensure_locale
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
ensure_locale
