#!/usr/bin/env bash
# Installs what is missing, builds twice and runs every test in both builds: a plain
# optimised build (GCC), and one under AddressSanitizer and UndefinedBehaviorSanitizer
# (clang) that also carries the libFuzzer targets, which then run for a while; then starts
# each tool once.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
source tools/builds.sh
jobs=$(nproc)

for dir in build build-asan; do
  gs_build "$dir"
  echo "== $dir built at ${SECONDS}s"
done

gs_sanitizer_options
status=0
for dir in build build-asan; do
  echo "== tests in $dir"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300 || status=1
  echo "== tests in $dir done at ${SECONDS}s"
done

# Any crash or sanitizer report of a fuzzer fails the run. New inputs go to a
# scratch copy of the kept corpus.
fuzz() { # name, binary, kept corpus, seconds
  local name=$1 binary=$2 kept=$3 seconds=$4 scratch
  echo "== fuzzing $name for ${seconds}s"
  scratch=$(mktemp -d)
  cp "$kept"/* "$scratch"/
  if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       "$scratch" "$kept" > "build-asan/fuzz-$name.log" 2>&1; then
    tail -n 60 "build-asan/fuzz-$name.log"
    status=1
  fi
  grep -E '^stat::number_of_executed_units' "build-asan/fuzz-$name.log" || true
  rm -rf "$scratch"
}
fuzz client-calls build-asan/Net/fuzz/net_fuzz Net/fuzz/corpus 60
fuzz console-calls build-asan/Net/fuzz/rcon_fuzz Net/fuzz/rcon-corpus 25
fuzz script-compiler build-asan/squirrel/fuzz/sq_fuzz_compile squirrel/fuzz/corpus 20
fuzz netkit-receive build-asan/netkit/fuzz/netkit_fuzz netkit/fuzz/corpus 30

# Each tool starts as its README line says: its --help, or its shortest run.
tool() { # name, command...
  local name=$1; shift
  if ! "$@" > "build/tool-$name.log" 2>&1; then
    tail -n 30 "build/tool-$name.log"
    echo "== tool $name failed: $*"
    status=1
  fi
}
echo "== tools"
tool sq build/tools/sq/sq --help
tool rcon build/tools/rcon/rcon --help
tool bot build/tools/bot/bot load --server build/server/server --bots 2 --rate 10 --seconds 1
tool netkit_bench build/netkit/netkit_bench 4 50
tool plugin_call_bench build/plugins/plugin_call_bench 1000
tool run-server bash tools/run-server.sh --help
tool relay-bench bash tools/relay-bench.sh --bots 3 --seconds 1
tool soak bash tools/soak.sh --bots 3 --minutes 0.05
echo "== all done at ${SECONDS}s"
exit $status
