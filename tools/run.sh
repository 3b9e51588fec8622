#!/usr/bin/env bash
# Sets up, builds and starts Tavro.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh release
exec ./build/release/tavro "$@"
