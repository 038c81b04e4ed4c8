#!/usr/bin/env bash
# The soak (not a test): 50 bots for 10 minutes on a link that loses 10% of what the
# bots receive, joining, syncing and leaving at random, against the server built with
# AddressSanitizer and UndefinedBehaviorSanitizer. Fails on a crash, a sanitizer
# report or memory that keeps growing. Extra arguments go to "bot soak".
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-soak -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGS_SANITIZE=ON >/dev/null
cmake --build build-soak -j"$(nproc)" --target server bot
# A small quarantine, so that freed memory held back by the sanitizer does not
# read as growth.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=16
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec build-soak/tools/bot/bot soak --server build-soak/server/server --bots 50 --minutes 10 --loss 0.1 "$@"
