#!/usr/bin/env bash
# scripts/fbserver-start: servers of two folders started at the same time
# run side by side, each on a free port of its own that its server.env
# names; a fixed port that is taken is refused. Stops what it started.
set -uo pipefail
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
work=$(mktemp -d /tmp/blw-fbserver-test.XXXXXX)
trap '"$scripts/fbserver-stop" "$work/a"; "$scripts/fbserver-stop" "$work/b"; "$scripts/fbserver-stop" "$work/c"; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
port_of() { sed -n 's|^BLW_TEST_FBSERVER=127.0.0.1/||p' "$1/server.env"; }
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

"$scripts/fbserver-start" "$work/a" 0 >"$work/a.log" 2>&1 &
a=$!
"$scripts/fbserver-start" "$work/b" "" >"$work/b.log" 2>&1 &
b=$!
wait $a || fail "first server: $(cat "$work/a.log")"
wait $b || fail "second server: $(cat "$work/b.log")"
pa=$(port_of "$work/a") pb=$(port_of "$work/b")
[ -n "$pa" ] && [ -n "$pb" ] || fail "server.env without a port"
[ "$pa" != "$pb" ] || fail "both servers on port $pa"
answers "$pa" || fail "nothing answers on port $pa"
answers "$pb" || fail "nothing answers on port $pb"
grep -qx "RemoteServicePort = $pa" "$work/a/root/firebird.conf" || fail "port $pa not configured"

# A fixed port that another server holds is refused, without a server.env.
if "$scripts/fbserver-start" "$work/c" "$pa" >"$work/c.log" 2>&1; then
  fail "port $pa taken twice"
fi
grep -q "schon belegt" "$work/c.log" || fail "unclear refusal: $(cat "$work/c.log")"
[ ! -e "$work/c/server.env" ] || fail "server.env for a server that does not run"
echo "ok: ports $pa and $pb"
