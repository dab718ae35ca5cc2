#!/usr/bin/env bash
# Regenerates every model under content/models from the Blender scripts in content/art.
# Needs Blender 3.4 (Debian package `blender`) and numpy for Blender's Python
# (`python3-numpy`); neither is needed to build, play or test. The scripts are deterministic:
# the same script writes the same file.
#   scripts/make-art.sh            all families
#   scripts/make-art.sh props      one family (figures, animals, held, props, rooms, car)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/content/models"
families=("$@")
if [ ${#families[@]} -eq 0 ]; then
  families=(figures animals held props rooms car)
fi
command -v blender >/dev/null || { echo "make-art: blender is not installed (apt-get install blender)" >&2; exit 1; }
for f in "${families[@]}"; do
  script="$root/content/art/$f.py"
  [ -f "$script" ] || { echo "make-art: no script $script" >&2; exit 1; }
  echo "make-art: $f"
  log="$(mktemp)"
  # one thread: some of Blender's threaded modifiers round differently from run to run
  if ! blender -b -t 1 --factory-startup --python-exit-code 1 --python "$script" -- --out "$out" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "make-art: $f failed" >&2
    exit 1
  fi
  grep -E '^(wrote|.* triangles)' "$log" || true
  rm -f "$log"
done
