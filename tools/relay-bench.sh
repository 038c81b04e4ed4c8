#!/usr/bin/env bash
# The relay benchmark (not a test): 50 bots at 30 Hz on-foot sync for 30 s, all in
# range, against the optimised server; then the same load on a netkit echo server.
# Extra arguments go to "bot bench" (e.g. --seconds 10).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j3 --target server bot
exec build/tools/bot/bot bench --server build/server/server --bots 50 --rate 30 --seconds 30 "$@"
