#!/usr/bin/env bash
# The soak (not a test): 50 bots for 10 minutes on a link that loses 10% of what the
# bots receive, joining, syncing and leaving at random, against two servers at once. The
# sanitizer build CI makes fails the soak on a crash, a sanitizer report or a leak at exit;
# the optimised build's resident memory over time tells whether memory keeps growing (the
# sanitizers' quarantine and shadow memory grow by design, so theirs would not).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
  cat <<'USAGE'
usage: tools/soak.sh [--minutes 10] [--bots 50] [--loss 0.1] [--seed N]
  Builds as CI does, then soaks the sanitizer server and the optimised server side by side
  (each line is marked with its build). Fails on a crash, a sanitizer report, a leak at exit
  or growing memory. The options go to both "bot soak" runs.
USAGE
  exit 0
fi
source tools/builds.sh
gs_build build server bot
gs_build build-asan server
gs_sanitizer_options

soak() { # label, build dir, what judges memory, extra arguments...
  local label=$1 dir=$2 memory=$3; shift 3
  build/tools/bot/bot soak --server "$dir/server/server" --memory "$memory" --bots 50 --minutes 10 --loss 0.1 "$@" \
    2>&1 | sed -u "s/^/[$label] /"
}
soak sanitizers build-asan leaks "$@" &
sanitized=$!
soak optimised build rss "$@" &
optimised=$!
status=0
wait $sanitized || status=1
wait $optimised || status=1
exit $status
