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
before=$(ls -R app; cat app/*.*)

"$qeltool" build app -o bad.qel 2> errors.txt
check "exit status with a bad script" 1 "$?"
check "message for the bad script" "app/_identity.lum:1: a double quote is not closed (code 100)" "$(cat errors.txt)"
check "no package after a bad script" no "$( [ -e bad.qel ] && echo yes || echo no )"

printf 'function.f()\nreturn\n' > app/_identity.lum
before=$(ls -R app; cat app/*.*)
"$qeltool" build app --id 11AAAA2222BBBB33 --family fam --note "short" > out.txt
check "exit status of a good build" 0 "$?"
check "build summary" "app.qel: package 11AAAA2222BBBB33, 6 entries, $(wc -c < app.qel | tr -d ' ') bytes" "$(cat out.txt)"
check "source folder unchanged" "$before" "$(ls -R app; cat app/*.*)"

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

head -c 293 app.qel > broken.qel
printf 'lots' >> broken.qel
head -c 300 /dev/zero >> broken.qel
"$qeltool" inspect broken.qel 2> errors.txt
check "exit status for a broken package" 1 "$?"
check "message for a broken package" "qeltool inspect: broken.qel: the entry count is not a number" "$(cat errors.txt)"
"$qeltool" extract broken.qel nothing 2> /dev/null
check "nothing extracted from a broken package" "1 no" "$? $( [ -e nothing ] && echo yes || echo no )"
exit $failed
