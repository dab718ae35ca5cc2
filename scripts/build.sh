#!/usr/bin/env bash
# Configures and builds one configuration: scripts/build.sh [release|debug|asan]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
case "$kind" in
  release) dir=build/release; args=(-DCMAKE_BUILD_TYPE=Release) ;;
  debug)   dir=build/debug;   args=(-DCMAKE_BUILD_TYPE=Debug) ;;
  asan)    dir=build/asan;    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNW_SANITIZE=ON -DNW_BUILD_BENCH=OFF) ;;
  *) echo "build.sh: unknown configuration '$kind' (release, debug or asan)" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$root/$dir" -j "$(nproc)"
echo "build.sh: built $dir"
