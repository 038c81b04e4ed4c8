#!/usr/bin/env bash
# The quick start builds only what it runs: a dry run of its targets in a fresh build
# folder must compile nothing of a test, a fuzzer, a benchmark or a tool.
#   check-quick-start.sh SOURCE_DIR
set -euo pipefail
src=$1
source "$src/tools/builds.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake -S "$src" -B "$scratch" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
plan=$(ninja -C "$scratch" -n "${GS_SERVER_TARGETS[@]}")
extra=$(grep -E '/(tests|fuzz|bench)/|tools/(sq|bot|rcon)/' <<<"$plan" || true)
if [ -n "$extra" ]; then
  echo "the quick start would build more than it runs:"
  echo "$extra"
  exit 1
fi
for output in server/server Plugins/example.so Modules/example.so; do
  grep -q "Linking .* $output\$" <<<"$plan" || { echo "the quick start would not build $output"; exit 1; }
done
echo "the quick start builds $(grep -c '^\[' <<<"$plan") steps, none of a test"
