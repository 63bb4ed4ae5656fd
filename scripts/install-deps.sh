#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need. Idempotent: packages already
# present are left alone, and the package lists are refreshed once, only when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev
  libcli11-dev nlohmann-json3-dev libsodium-dev
  python3 locales
  qt6-base-dev libgl-dev fonts-dejavu-core fonts-liberation2 poppler-utils
  qt6-multimedia-dev libxcb1-dev xvfb xauth xdotool libxtst-dev x11-utils imagemagick
  # a window manager for the end-to-end tests that need one (tests/e2e/run_e2e_first.sh)
  openbox
  libdcmtk-dev dcmtk dicom3tools
  # the Debian package, its manual pages, icons and checks (scripts/package-test.sh)
  dpkg-dev lintian desktop-file-utils appstream help2man librsvg2-bin bash-completion man-db
  shared-mime-info hicolor-icon-theme
)
if [ "${1:-}" = "--gui" ]; then
  shift
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A decimal-comma locale, so that the tests can show that files never follow the user's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  if ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen >/dev/null 2>&1 || true
fi
