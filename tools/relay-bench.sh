#!/usr/bin/env bash
# The relay benchmark (not a test): 50 bots at 30 Hz on-foot sync for 30 s, all in
# range, against the optimised server; then the same load on a netkit echo server.
# Extra arguments go to "bot bench" (e.g. --seconds 10).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
  echo "usage: tools/relay-bench.sh [--bots 50] [--rate 30] [--seconds 30]"
  echo "  Builds the optimised server as CI does and measures its sync relay against a netkit echo server."
  exit 0
fi
source tools/builds.sh
GS_JOBS=${GS_JOBS:-3} gs_build build server bot
exec build/tools/bot/bot bench --server build/server/server --bots 50 --rate 30 --seconds 30 "$@"
