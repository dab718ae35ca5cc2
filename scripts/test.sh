#!/usr/bin/env bash
# Installs what the build needs, builds the release and sanitizer configurations and runs every
# test (unit tests, scenario files, end-to-end runs) in both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc)
"$root/scripts/build.sh" release
(cd "$root/build/release" && ctest --output-on-failure -j "$jobs")
if [ "${NW_SKIP_ASAN:-0}" != 1 ]; then
  "$root/scripts/build.sh" asan
  (cd "$root/build/asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs")
fi
