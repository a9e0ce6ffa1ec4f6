#!/bin/sh
# Fails when the engine binary, or a library it needs, needs the browser engine,
# the media library or the code editor component: those are plugins loaded on
# first use, and a program that merely links them starts far slower.
engine="$1"
needed=$(ldd "$engine") || { echo "ldd failed on $engine"; exit 1; }
heavy=$(printf '%s\n' "$needed" | grep -i -E 'WebEngine|Multimedia|qscintilla')
if [ -n "$heavy" ]; then
  echo "the engine needs heavy libraries at start-up:"
  printf '%s\n' "$heavy"
  exit 1
fi
# The check must see the engine's real needs: Qt itself is always among them.
printf '%s\n' "$needed" | grep -q 'Qt6Widgets' || { echo "no Qt6Widgets among the needs of $engine"; exit 1; }
echo "ok: $(printf '%s\n' "$needed" | wc -l) libraries, none of them heavy"
