#!/usr/bin/env bash
# The test suites, inside the session of tools/with-session.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for suite in "$@"; do
  echo "== $suite"
  case "$suite" in
    lint)
      # The interface's linter and formatting, the native formatting, and the
      # order of the folders.
      npm run --silent lint &&
        npx prettier --check --log-level warn ui e2e bench tools eslint.config.js vite.config.ts &&
        git ls-files 'src/*.[ch]pp' 'tests/*.[ch]pp' 'bench/*.cpp' | xargs clang-format --dry-run --Werror &&
        node tools/folder-graph.mjs || status=1 ;;
    native) ctest --preset asan -j2 || status=1 ;;
    ui) npx vitest run || status=1 ;;
    e2e) npx vitest run --config e2e/vitest.config.ts || status=1 ;;
    *) echo "unknown suite $suite" >&2; status=1 ;;
  esac
done
exit $status
