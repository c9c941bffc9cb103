#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quendrel need.
# Idempotent: asks apt only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-charts-dev qt6-5compat-dev libqt6opengl6-dev libgl-dev
  libtomcrypt-dev libfreexl-dev libsqlite3-dev
  libzxing-dev
  fonts-noto-cjk qt6-translations-l10n
  postgresql
  libbenchmark-dev libxlsxwriter-dev
  python3 python3-xlrd python3-xlwt
  clang libclang-rt-14-dev
  xvfb xauth
  poppler-utils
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

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
