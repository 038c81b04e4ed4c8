#!/usr/bin/env bash
# Fails when a file of the game protocol (Net/) includes a header of the script host
# (Scripting/), directly or through other headers of the project: the two meet only in
# events/, so scripts may call down into Net/ but the handlers never reach up into the
# scripts. Usage: tools/check-layers.sh [checkout]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
# Where Net/'s includes are found besides Net/ itself; Scripting/ is the one they must not reach.
folders=(Net events pools server rcon include)
status=0
declare -A seen

# Prints the Scripting/ headers that file reaches, one per line.
reach() {
  local file=$1 header folder
  while read -r header; do
    [ -n "${seen[$header]:-}" ] && continue
    seen[$header]=1
    if [ -e "Scripting/$header" ] && [ ! -e "Net/$header" ]; then
      echo "$header"
      continue
    fi
    for folder in "${folders[@]}"; do
      if [ -e "$folder/$header" ]; then
        reach "$folder/$header"
        break
      fi
    done
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
}

for file in Net/*.h Net/*.cpp; do
  seen=()
  while read -r header; do
    echo "$file reaches Scripting/$header: raise it through events/ instead"
    status=1
  done < <(reach "$file")
done
exit $status
