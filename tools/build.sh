#!/usr/bin/env bash
# Builds the interface, packs it and builds the program (and the native tests).
#   tools/build.sh [release|debug|asan]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
npm run --silent build
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
