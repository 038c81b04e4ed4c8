#!/usr/bin/env bash
# Installs what is missing, builds, and runs the server on sample/server.conf from
# the sample/ folder (extra arguments go to the server, e.g. -noinput or -port 6000).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
# The server reads and writes its side files (bans.lst, scripts, plug-ins) beside
# its configuration; without the sample files it warns and runs on defaults.
mkdir -p sample
cd sample
exec ../build/server/server server.conf "$@"
