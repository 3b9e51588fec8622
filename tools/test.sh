#!/usr/bin/env bash
# Sets up, builds and runs every test: lint (ESLint, Prettier, clang-format,
# the folder order), native (GoogleTest under ASan/UBSan),
# interface (Vitest), browser (Playwright on Chromium) and the real window
# (WebKitWebDriver under Xvfb).
#   tools/test.sh [lint|native|ui|e2e]...   (all of them when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(lint native ui e2e)

bash tools/setup.sh
bash tools/build.sh release
cmake --preset asan >/dev/null
cmake --build --preset asan

exec bash tools/with-session.sh bash tools/run-suites.sh "${suites[@]}"
