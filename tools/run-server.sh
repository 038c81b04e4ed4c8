#!/usr/bin/env bash
# Installs what is missing, builds, and runs the server on sample/server.conf from
# the sample/ folder (extra arguments go to the server, e.g. -noinput or -port 6000).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
  cat <<'USAGE'
usage: tools/run-server.sh [server options]
  Installs what is missing, builds the server and the sample's examples as CI does, puts the example plug-in and module into
  sample/Plugins/ and sample/Modules/ and runs the server in sample/ on its server.conf.
  Server options: -noinput, -maxplayers N, -port N, -bindip ADDRESS, -appendname TEXT.
USAGE
  exit 0
fi
bash tools/setup.sh
source tools/builds.sh
# Only what it runs: the tests are the test command's to build.
gs_build build "${GS_SERVER_TARGETS[@]}"
# The server reads and writes its side files (bans.lst, scripts, plug-ins) beside
# its configuration; without the sample files it warns and runs on defaults.
mkdir -p sample
# Where the sample loads them ("load_plugin example", LoadModule("example")). Copied beside
# and renamed over, so a server still running keeps the library it has mapped.
for kind in Plugins Modules; do
  mkdir -p "sample/$kind"
  cp "build/$kind/example.so" "sample/$kind/.example.so.new"
  mv -f "sample/$kind/.example.so.new" "sample/$kind/example.so"
done
cd sample
exec ../build/server/server server.conf "$@"
