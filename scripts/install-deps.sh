#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: when everything is
# present it only asks dpkg, so it is quick; apt-get update runs only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libboost-dev libssl-dev nlohmann-json3-dev libcurl4-openssl-dev libstb-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libsqlite3-dev libsodium-dev libsecret-1-dev libre2-dev libpq-dev postgresql
  libhiredis-dev redis-server haproxy
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk fonts-noto-color-emoji famfamfam-flag-png
  fairy-stockfish xvfb xauth xdg-utils desktop-file-utils
  dbus-daemon gnome-keyring
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
