#!/bin/sh
# Examples that run: every folder of examples/ and every ```lum block of the docs
# (a whole script) passes the checker without findings and runs without a display
# for a few seconds with no script error (the engine still running then, or ended by
# itself with status 0); a block followed by an ```output block must print exactly
# that. The getting-started page shows the clock example itself.
# usage: examples_run.sh QELTOOL SOURCE_DIR   (the engine beside the tool)
set -u
qeltool=$1
source=$2
. "$(dirname "$0")/common.sh"
export QT_QPA_PLATFORM=offscreen RAZIVORIZ_REGISTRY_DIR="$work/registry" TMPDIR="$work"
seconds=${RAZ_EXAMPLE_SECONDS:-3}

# Runs folder $2 for a while; $1 names it in messages.
try_app() {
  "$qeltool" check "$2" > findings.txt 2>&1
  check "$1: no findings" "0 " "$? $(cat findings.txt)"
  timeout "$seconds" "$qeltool" run "$2" > out.txt 2> errors.txt
  status=$?
  [ $status -eq 124 ] && status=0
  check "$1: runs" "0 " "$status $(grep -i 'script error\|exception' errors.txt)"
  if [ -e "$2.expected" ]; then
    check "$1: output" "$(cat "$2.expected")" "$(cat out.txt)"
  fi
}

for folder in "$source"/examples/*/; do
  name=$(basename "$folder")
  cp -r "$folder" "app-$name"
  try_app "examples/$name" "app-$name"
done

# Each ```lum block of a page becomes the main script of a folder of its own.
n=0
for page in "$source"/docs/*.md "$source"/docs/commands/*.md; do
  # A ```output block right after a ```lum block (blank lines between) is its output.
  awk -v prefix="block-$(basename "$page" .md)-" '
    /^```lum$/ { inside = 1; count++; file = prefix count ".lum"; printf "" > file; last = count; next }
    /^```output$/ && last { inside = 1; file = prefix last ".expected"; printf "" > file; last = 0; next }
    /^```$/ { inside = 0; next }
    inside { print >> file; next }
    /[^ ]/ { last = 0 }' "$page"
done
for block in block-*.lum; do
  [ -e "$block" ] || continue
  n=$((n + 1))
  mkdir "${block%.lum}"
  mv "$block" "${block%.lum}/identity.lum"
  try_app "docs ${block%.lum}" "${block%.lum}"
done
# The clock remembers its place: moved, then closed, it starts there next time (the
# same folder, so the same identity).
cp -r "$source/examples/clock" remember
cat >> remember/identity.lum <<'EOF2'
event.initialize
  doevent.report(500)
event.end
event.report
  system.message("at "window.main.left()" "window.main.top())
  window.main.pos(250, 120)
  doevent.quit(300)
event.end
event.quit
  app.close()
event.end
EOF2
for expected in "at 100 100" "at 250 120"; do
  check "the clock's place ($expected)" "$expected" "$(timeout 10 "$qeltool" run remember 2> /dev/null)"
done

check "the docs hold runnable blocks" yes "$([ $n -gt 0 ] && echo yes || echo no)"
check "getting started shows the clock example" same \
  "$(cmp -s block-getting-started-1/identity.lum "$source/examples/clock/identity.lum" && echo same)"
exit $failed
