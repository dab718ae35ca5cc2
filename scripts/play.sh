#!/usr/bin/env bash
# Installs what the game needs, builds it and starts it. Extra arguments go to the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
# Until the story's own first scenes are in, the playable slice is where a player starts.
scene=(--scene Slice)
for arg in "$@"; do
  [ "$arg" = "--scene" ] && scene=()
done
exec "$root/build/release/apps/nightward" "${scene[@]}" "$@"
