#!/usr/bin/env bash
# Installs what the game needs, builds it and starts it at the first scene of the build list
# (content/scenes/build.json). Extra arguments go to the game, e.g. --scene Slice.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
exec "$root/build/release/apps/nightward" "$@"
