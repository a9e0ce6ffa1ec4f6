#!/bin/sh
# The package identity from package.ini: the first build makes it (and says so),
# later builds and runs keep the identifier, the previous one is the identifier of
# the package being replaced, a bad manifest stops the build; a folder without a
# main script is refused; every file left out is named.
# usage: qeltool_identity.sh QELTOOL
set -u
qeltool=$1
. "$(dirname "$0")/common.sh"
id_of() { "$qeltool" inspect "$1" | sed -n "$2p" | sed 's/^[^:]*: *//'; }

mkdir app
printf 'event.initialize\nevent.end\n' > app/identity.lum
"$qeltool" build app > /dev/null 2> errors.txt
check "exit status of the first build" 0 "$?"
first=$(id_of app.qel 2)
check "the first build says it made the manifest" \
  "qeltool build: created app/package.ini with the new package identifier $first; keep it with the sources" "$(cat errors.txt)"
check "the manifest holds the identifier" "id = $first" "$(grep '^id = ' app/package.ini)"
check "the manifest is not packed" "" "$("$qeltool" inspect app.qel | grep package.ini)"

"$qeltool" build app > /dev/null 2> errors.txt
check "a rebuild keeps the identifier, quietly" "$first $first " "$(id_of app.qel 2) $(id_of app.qel 3) $(cat errors.txt)"

sed -i 's/^id = .*/id = 22NEWW3333IDEN44/; s/^family = .*/family = tools/; s/^note = .*/note = a note/' app/package.ini
"$qeltool" build app > /dev/null
check "a new identifier records the old one" "tools 22NEWW3333IDEN44 $first a note" \
  "$(id_of app.qel 1) $(id_of app.qel 2) $(id_of app.qel 3) $(id_of app.qel 4)"
"$qeltool" build app --id 33OPTN4444ONLY55 --note other > /dev/null
check "options win for one build" "33OPTN4444ONLY55 other" "$(id_of app.qel 2) $(id_of app.qel 4)"
check "options leave the manifest alone" "id = 22NEWW3333IDEN44" "$(grep '^id = ' app/package.ini)"

# run uses the same manifest: the running package has its identifier.
if [ -n "${QT_QPA_PLATFORM:-}" ]; then
  printf 'event.initialize\n  system.message(qel.currentheader.get())\n  app.close()\nevent.end\n' > app/identity.lum
  check "run keeps the identity" "22NEWW3333IDEN44^^^^a note^^^^tools" "$("$qeltool" run app 2> /dev/null)"
fi

# Bad manifests: named with their line, nothing written.
for row in 'colour = blue|package.ini:1: unknown key '"'colour'"' (family, id, previous, note, long-note)' \
           'id = 12345678901234567|package.ini:1: id takes at most 16 printable characters' \
           'just words|package.ini:1: expected "key = value"'; do
  printf '%s\n' "${row%%|*}" > app/package.ini
  rm -f app.qel
  "$qeltool" build app > /dev/null 2> errors.txt
  check "bad manifest: ${row%%|*}" "1 qeltool build: app/${row#*|} no" "$? $(cat errors.txt) $([ -e app.qel ] && echo yes || echo no)"
done

mkdir nomain nomain/sub
printf 'function.f()\nreturn\n' > nomain/_identity.lum
"$qeltool" build nomain > /dev/null 2> errors.txt
check "no main script" "1 qeltool build: no main script: nomain holds neither identity.lum nor identity.tesk no" \
  "$? $(cat errors.txt) $([ -e nomain.qel ] && echo yes || echo no)"

printf 'event.initialize\nevent.end\n' > nomain/identity.lum
printf 'x' > nomain/temp_
printf 'x' > nomain/a_b
printf 'x' > nomain/notes.def
printf 'x' > nomain/tool.lum
"$qeltool" build nomain > /dev/null 2> errors.txt
check "every file left out is named" "qeltool build: warning: nomain/a_b is left out: its name ends in \"_\" or in \"_\" and one character
qeltool build: warning: nomain/notes.def is left out: a .def file (never packed)
qeltool build: warning: nomain/sub is left out: a sub-folder (packages hold the folder's own files only)
qeltool build: warning: nomain/temp_ is left out: its name ends in \"_\" or in \"_\" and one character
qeltool build: warning: nomain/tool.lum is left out: a source script other than identity.lum, _identity.lum and _identity2.lum (give --include-sources to pack it)" \
  "$(grep 'left out' errors.txt)"
exit $failed
