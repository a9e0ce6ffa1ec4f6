#!/bin/sh
# qeltool run and signals: SIGTERM or SIGINT to the tool ends the engine it started,
# and the tool then ends by the same signal, its temporary package removed.
# usage: qeltool_run.sh QELTOOL   (the engine beside it, run without a display)
set -u
qeltool=$1
. "$(dirname "$0")/common.sh"
export QT_QPA_PLATFORM=offscreen TMPDIR="$work"

mkdir app
printf 'event.load\n  system.message("up")\nevent.end\n' > app/identity.lum

# The engine waits for ever; wait for its first line, then signal the tool.
for pair in TERM:15 INT:2; do
  signal=${pair%:*}
  number=${pair#*:}
  rm -f out.txt
  # A background job of a shell ignores SIGINT unless it is given back its default.
  env --default-signal=INT "$qeltool" run app > out.txt 2> /dev/null &
  tool=$!
  tries=0
  while [ "$(cat out.txt 2> /dev/null)" != up ] && [ $tries -lt 100 ]; do sleep 0.1; tries=$((tries + 1)); done
  engine=$(pgrep -P "$tool" razivoriz)
  check "engine started ($signal)" yes "$( [ -n "$engine" ] && echo yes || echo no )"
  kill -s "$signal" "$tool"
  tries=0
  while kill -0 "$tool" 2> /dev/null && [ $tries -lt 50 ]; do sleep 0.1; tries=$((tries + 1)); done
  kill -9 "$tool" 2> /dev/null  # a tool that did not end fails below
  wait "$tool"
  status=$?
  check "the tool ends by SIG$signal" "$((128 + number))" "$status"
  sleep 0.2
  check "the engine has ended ($signal)" gone "$( [ -n "$engine" ] && kill -0 "$engine" 2> /dev/null && echo running || echo gone)"
  check "temporary package removed ($signal)" "" "$(ls -d "$work"/qeltool-run-* 2> /dev/null)"
  [ -n "$engine" ] && kill -9 "$engine" 2> /dev/null
done
exit $failed
