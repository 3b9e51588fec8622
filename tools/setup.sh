#!/usr/bin/env bash
# Everything the build and the tests need on a fresh Debian 12 machine:
# Debian packages (only when one is missing) and the interface's npm packages.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git clang-format
  libwebkit2gtk-4.1-dev libgtk-3-dev libx11-dev libsecret-1-dev nlohmann-json3-dev libsimdjson-dev
  libcurl4-openssl-dev libssl-dev libbrotli-dev libdeflate-dev libpng-dev brotli libcpp-httplib-dev libgtest-dev libgmock-dev
  xvfb xauth x11-utils dbus dbus-x11 gnome-keyring libsecret-tools webkit2gtk-driver chromium
  adb ffmpeg imagemagick mingw-w64 fonts-noto-color-emoji locales
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup: installing ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if ! command -v node >/dev/null; then
  echo "setup: Node.js 20 or newer is needed (https://nodejs.org or Debian's nodejs)" >&2
  exit 1
fi

# npm ci only when the installed packages are not those of the lock file.
lock_hash=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ "$(cat node_modules/.tavro-lock-hash 2>/dev/null)" != "$lock_hash" ]; then
  npm ci --no-audit --no-fund
  echo "$lock_hash" > node_modules/.tavro-lock-hash
fi
