#!/bin/sh
# qeltool build, inspect and extract end to end: a folder with a bad script is
# refused with nothing written; a good folder becomes a package whose scripts are
# compiled (with line maps), whose media are stored and the rest compressed; the
# source folder never changes; extract gives the files back.
# usage: qeltool_package.sh QELTOOL
set -u
qeltool=$1
. "$(dirname "$0")/common.sh"

mkdir app app/sub
printf 'event.initialize\n\n  system.message("hi")\n// note\nevent.end\n' > app/identity.lum
printf 'x.say("a)\n' > app/_identity.lum
printf 'JPEG' > app/logo.jpg
printf 'plain text, plain text, plain text\n' > app/readme.txt
printf 'skip' > app/notes.def
printf 'in a sub-folder' > app/sub/inner.txt
# The folder as the author wrote it: the manifest the first build makes aside.
snapshot() { ls -R app | grep -v '^package.ini$'; for f in app/*.*; do [ "$f" = app/package.ini ] || cat "$f"; done; }
before=$(snapshot)

"$qeltool" build app -o bad.qel 2> errors.txt
check "exit status with a bad script" 1 "$?"
check "message for the bad script" "app/_identity.lum:1: a double quote is not closed (code 100)" "$(cat errors.txt)"
check "no package after a bad script" no "$( [ -e bad.qel ] && echo yes || echo no )"

printf 'function.f()\nreturn\n' > app/_identity.lum
before=$(snapshot)
"$qeltool" build app --id 11AAAA2222BBBB33 --family fam --note "short" > out.txt 2> /dev/null
check "exit status of a good build" 0 "$?"
check "build summary" "app.qel: package 11AAAA2222BBBB33, 6 entries, $(wc -c < app.qel | tr -d ' ') bytes" "$(cat out.txt)"
check "source folder unchanged" "$before" "$(snapshot)"

"$qeltool" inspect app.qel > inspect.txt
check "exit status of inspect" 0 "$?"
check "header fields" "family id:           fam
package id:          11AAAA2222BBBB33
previous package id: 
short note:          short
long note:           
entries:             6" "$(head -6 inspect.txt)"
check "entry names and kinds" "compressed _identity.lib__
compressed _identity.map__
compressed identity.map__
compressed identity.tesk__
stored logo.jpg
compressed readme.txt__" "$(tail -n +9 inspect.txt | awk '{print $2, $3}')"

"$qeltool" build app --id 22AAAA2222BBBB33 > /dev/null
check "previous identifier after a rebuild" "previous package id: 11AAAA2222BBBB33" "$("$qeltool" inspect app.qel | sed -n 3p)"

"$qeltool" extract app.qel out > /dev/null
check "exit status of extract" 0 "$?"
"$qeltool" compile app/identity.lum -o expected.tesk
check "compiled main script" same "$(cmp -s out/identity.tesk expected.tesk && echo same)"
check "line map" "1
3
5" "$(cat out/identity.map)"
check "text file back" "$(cat app/readme.txt)" "$(cat out/readme.txt)"
check "media file back" "JPEG" "$(cat out/logo.jpg)"

"$qeltool" extract app.qel filtered 'LOGO.JPG^^readme.txt' > /dev/null
check "filtered extract" "logo.jpg readme.txt" "$(ls filtered | tr '\n' ' ' | sed 's/ $//')"

# A link to a file outside the folder stops the build, named, with nothing written;
# a link to a file of the folder is packed as that file; --follow-links packs both.
mkdir linked
printf 'secret' > outside.txt
printf 'inside' > linked/a.txt
printf 'event.load\nevent.end\n' > linked/identity.lum
ln -s ../outside.txt linked/leak.txt
ln -s a.txt linked/alias.txt
ln -s .. linked/up
"$qeltool" build linked -o linked.qel > /dev/null 2> errors.txt
check "exit status with a link outside" 1 "$?"
check "message for a link outside" "qeltool build: linked/leak.txt is a symbolic link to a file outside the folder ($(pwd -P)/outside.txt)
qeltool build: nothing written: remove those links, or give --follow-links to pack what they point to" "$(cat errors.txt)"
check "no package with a link outside" no "$( [ -e linked.qel ] && echo yes || echo no )"
rm linked/leak.txt
"$qeltool" build linked -o linked.qel > /dev/null
check "a link inside the folder is packed" "a.txt__ alias.txt__" "$("$qeltool" inspect linked.qel | tail -n +9 | awk '{print $3}' | grep -v '^identity' | sort | tr '\n' ' ' | sed 's/ $//')"
ln -s ../outside.txt linked/leak.txt
"$qeltool" build linked -o linked.qel --follow-links > /dev/null
check "--follow-links packs the link" "0 5" "$? $("$qeltool" inspect linked.qel | sed -n 6p | awk '{print $2}')"

# Header texts and names reach the terminal escaped: control characters, C1
# controls and bytes that are no UTF-8 as \xNN, a backslash doubled; UTF-8 text stays.
"$qeltool" build app -o esc.qel --note "$(printf 'a\033[31mred\033]0;x\007\tb')" \
  --long-note "$(printf 'caf\303\251 \302\233 \377 back\\slash')" > /dev/null
"$qeltool" inspect esc.qel > inspect.txt
check "escaped notes" 'short note:          a\x1b[31mred\x1b]0;x\x07\x09b
long note:           café \xc2\x9b \xff back\\slash' "$(sed -n 4,5p inspect.txt)"
check "no control byte reaches the terminal" 0 "$(tr -d '\n' < inspect.txt | tr -d '\040-\176\200-\377' | wc -c | tr -d ' ')"

head -c 293 app.qel > broken.qel
printf 'lots' >> broken.qel
head -c 300 /dev/zero >> broken.qel
"$qeltool" inspect broken.qel 2> errors.txt
check "exit status for a broken package" 1 "$?"
check "message for a broken package" "qeltool inspect: broken.qel: the entry count is not a number" "$(cat errors.txt)"
"$qeltool" extract broken.qel nothing 2> /dev/null
check "nothing extracted from a broken package" "1 no" "$? $( [ -e nothing ] && echo yes || echo no )"
exit $failed
