#!/bin/sh
# qeltool check: the findings on a fixture that holds one of each kind (and lines
# that look alike but are fine); a clean folder whose library declares what the
# main script calls; build shows the same findings and packs the same bytes.
# usage: qeltool_check.sh QELTOOL
set -u
qeltool=$1
fixtures="$(cd "$(dirname "$0")" && pwd)/check"
. "$(dirname "$0")/common.sh"

cp "$fixtures/findings.lum" .
"$qeltool" check findings.lum > found.txt
check "exit status with findings" 1 "$?"
check "findings" "$(cat "$fixtures/findings.expected")" "$(cat found.txt)"

# Functions declared by a library are known to the main script.
mkdir clean
printf 'event.initialize\n  &x = twice(2)\n  doevent.tick(0)\nevent.end\nevent.tick\nevent.end\n' > clean/identity.lum
printf 'function.twice(&n)\n  return(&n*2)\nfunction.end\n' > clean/_identity.lum
"$qeltool" check clean > found.txt
check "a clean folder" "0 " "$? $(cat found.txt)"

# Build: the findings as warnings; the compiled script is the same with and without.
mkdir app
cp findings.lum app/identity.lum
"$qeltool" build app -o checked.qel --id 11AAAA2222BBBB33 > /dev/null 2> errors.txt
check "build succeeds with findings" 0 "$?"
check "build shows the findings" "$(sed 's|^findings.lum|app/identity.lum|' "$fixtures/findings.expected")" "$(grep ': warning: ' errors.txt)"
"$qeltool" build app -o unchecked.qel --id 11AAAA2222BBBB33 --no-check > /dev/null 2> errors.txt
check "no findings with --no-check" "" "$(grep ': warning: ' errors.txt)"
check "the findings change nothing built" same "$(cmp -s checked.qel unchecked.qel && echo same)"

# Hostile lines stay quick (the test's time limit) and say each name once: a quote
# full of segment bytes, and calls nested 20,000 deep.
{ printf 'x.y("'; head -c 200000 /dev/zero | tr '\0' '\016'; printf '")\n'; } > hostile.lum
awk 'BEGIN { printf "x.y("; for (i = 0; i < 20000; i++) printf "f(1,"; printf "1"; for (i = 0; i <= 20000; i++) printf ")"; print "" }' >> hostile.lum
"$qeltool" check hostile.lum > found.txt
check "hostile lines" "hostile.lum:1: warning: calls x:y, which is neither a command nor a declared function
hostile.lum:2: warning: calls x:y, which is neither a command nor a declared function
hostile.lum:2: warning: calls f, which is neither a command nor a declared function" "$(cat found.txt)"

"$qeltool" check missing.lum 2> errors.txt
check "a missing file" "1 qeltool check: cannot find missing.lum" "$? $(cat errors.txt)"
mkdir empty
"$qeltool" check empty 2> errors.txt
check "a folder without scripts" "1 qeltool check: empty holds no identity.lum, _identity.lum or _identity2.lum" "$? $(cat errors.txt)"
exit $failed
