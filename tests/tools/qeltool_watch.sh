#!/bin/sh
# qeltool run --watch: a saved change restarts the application (the old engine
# gone, the identity the same); a script that does not compile leaves the running
# one alone and names the bad line; the next good save restarts it; SIGTERM ends
# the tool, the application and the temporary packages.
# usage: qeltool_watch.sh QELTOOL   (the engine beside it, run without a display)
set -u
qeltool=$1
. "$(dirname "$0")/common.sh"
export QT_QPA_PLATFORM=offscreen TMPDIR="$work" RAZIVORIZ_REGISTRY_DIR="$work/registry"

mkdir app
version() {  # writes the app so that its load prints "vN ID"
  printf 'event.load\n  system.message("v%s "qel.currentheader.get())\nevent.end\n' "$1" > app/identity.lum.new
  mv app/identity.lum.new app/identity.lum
}
# Waits until out.txt has line $1 (about 10 s at most).
wait_line() {
  tries=0
  while [ "$(sed -n "$1p" out.txt)" = "" ] && [ $tries -lt 100 ]; do sleep 0.1; tries=$((tries + 1)); done
}
engine_of() { pgrep -P "$tool" razivoriz; }

version 1
"$qeltool" build app > /dev/null 2>&1  # the manifest first: its identifier is the one to keep
id=$(sed -n 's/^id = //p' app/package.ini)
"$qeltool" run --watch app > out.txt 2> errors.txt &
tool=$!
wait_line 1
check "first start" "v1 $id" "$(sed -n 1p out.txt | cut -d^ -f1)"
first=$(engine_of)

version 2
wait_line 2
check "restart after a save, same identity" "v2 $id" "$(sed -n 2p out.txt | cut -d^ -f1)"
sleep 0.2
check "the old engine is gone" gone "$(kill -0 "$first" 2> /dev/null && echo running || echo gone)"
second=$(engine_of)

printf 'event.load\n  system.message("broken)\nevent.end\n' > app/identity.lum
tries=0
while ! grep -q "build failed" errors.txt && [ $tries -lt 100 ]; do sleep 0.1; tries=$((tries + 1)); done
check "a bad line is named" "app/identity.lum:2: a double quote is not closed (code 100)" "$(grep 'identity.lum:2' errors.txt)"
check "a failed build keeps the application" "running" "$(kill -0 "$second" 2> /dev/null && echo running || echo gone)"

version 3
wait_line 3
check "the next good save restarts it" "v3 $id" "$(sed -n 3p out.txt | cut -d^ -f1)"
third=$(engine_of)

kill -TERM "$tool"
wait "$tool"
check "the tool ends by SIGTERM" 143 "$?"
sleep 0.2
check "the application ended with it" gone "$( [ -n "$third" ] && kill -0 "$third" 2> /dev/null && echo running || echo gone)"
check "temporary packages removed" "" "$(ls -d "$work"/qeltool-watch-* 2> /dev/null)"
exit $failed
