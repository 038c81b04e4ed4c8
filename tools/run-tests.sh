#!/usr/bin/env bash
# Installs what is missing, builds twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test in both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)

build() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
build build-asan -DCMAKE_BUILD_TYPE=Debug -DGS_SANITIZE=ON

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for dir in build build-asan; do
  echo "== tests in $dir"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300 || status=1
done

# The client-call fuzzer, 60 s under AddressSanitizer and UndefinedBehaviorSanitizer:
# any crash or sanitizer report fails the run. New inputs go to a scratch copy.
echo "== fuzzing the client calls for 60 s"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGS_FUZZ=ON -DGS_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target net_fuzz
corpus=$(mktemp -d)
cp Net/fuzz/corpus/* "$corpus"/
if ! build-fuzz/Net/fuzz/net_fuzz -max_total_time=60 -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 "$corpus" Net/fuzz/corpus > build-fuzz/fuzz.log 2>&1; then
  tail -n 60 build-fuzz/fuzz.log
  status=1
fi
tail -n 3 build-fuzz/fuzz.log
rm -rf "$corpus"
exit $status
