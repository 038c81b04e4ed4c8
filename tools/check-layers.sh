#!/usr/bin/env bash
# Fails when a file of the game protocol (Net/) includes a header of the script host
# (Scripting/): the two meet only in events/, so scripts may call down into Net/ but the
# handlers never reach up into the scripts. Usage: tools/check-layers.sh [checkout]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
status=0
for file in Net/*.h Net/*.cpp; do
  while read -r header; do
    if [ -e "Scripting/$header" ] && [ ! -e "Net/$header" ]; then
      echo "$file includes Scripting/$header: raise it through events/ instead"
      status=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done
exit $status
