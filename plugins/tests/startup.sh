#!/usr/bin/env bash
# The server binary loads the plug-ins its configuration names at start-up, refuses a name that
# leaves Plugins/, and shuts the loaded ones down when it stops.
# Usage: startup.sh SERVER_BINARY EXAMPLE_PLUGIN
set -euo pipefail
server=$1
plugin=$2
dir=$(mktemp -d /tmp/plugins_startup.XXXXXX)
trap 'kill -KILL "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
mkdir -p "$dir/Plugins"
cp "$plugin" "$dir/Plugins/example.so"
cp "$plugin" "$dir/outside.so"
port=$((20000 + $$ % 20000))
cat > "$dir/server.conf" <<CONF
<Settings><ListenPort>$port</ListenPort><AdminPassword>plugin-startup-test</AdminPassword><Announce>false</Announce><RconEnabled>false</RconEnabled></Settings>
<plugin>example</plugin>
<plugin>../outside</plugin>
CONF
cd "$dir"
"$server" -noinput server.conf > out.txt 2>&1 &
pid=$!
# Only a guard against a hung server: the test waits for the lines, never for a time.
for _ in $(seq 1 300); do
	grep -q 'not loaded' out.txt && break
	sleep 0.1
done
kill -TERM "$pid"
wait "$pid"
plain=$(sed 's/\x1b\[[0-9;]*m//g' out.txt)
expect() {
	grep -qF -- "$1" <<<"$plain" || { echo "missing: $1"; echo "$plain"; exit 1; }
}
expect 'EXAMPLE: loaded on "Unknown Server"'
expect 'Plug-in "../outside" not loaded: its name holds a ".." segment'
expect 'EXAMPLE: unloaded'
# Loaded after the banner, shut down after the shutdown banner.
order=$(grep -oE 'Server started|EXAMPLE: loaded|Server shutting down|EXAMPLE: unloaded' <<<"$plain" | tr '\n' ',')
[ "$order" = "Server started,EXAMPLE: loaded,Server shutting down,EXAMPLE: unloaded," ] || { echo "order: $order"; exit 1; }
[ "$(grep -c 'EXAMPLE: loaded' <<<"$plain")" = 1 ] || { echo "outside.so was loaded"; exit 1; }
echo ok
