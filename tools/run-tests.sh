#!/usr/bin/env bash
# Installs what is missing, builds twice and runs every test in both builds: a plain
# optimised build (GCC), and one under AddressSanitizer and UndefinedBehaviorSanitizer
# (clang) that also carries the libFuzzer targets, which then run for a while.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)

build() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $dir built at ${SECONDS}s"
}

build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
CC=clang CXX=clang++ build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGS_SANITIZE=ON -DGS_FUZZ=ON

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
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
echo "== all done at ${SECONDS}s"
exit $status
