#!/bin/sh
# qeltool compile and disasm end to end: a script with bad lines is refused with
# one message per line and no output; a good one is written complemented and
# reads back through disasm.
# usage: qeltool_compile.sh QELTOOL
set -u
qeltool=$1
. "$(dirname "$0")/common.sh"

printf 'event.load\nx.say("a)\n// fine\nif(1,2)\r\nevent.end\n' > bad.lum
"$qeltool" compile bad.lum 2> errors.txt
check "exit status of a failing compile" 1 "$?"
check "messages of a failing compile" "bad.lum:2: a double quote is not closed (code 100)
bad.lum:4: an if statement needs exactly one parameter (code 201)" "$(cat errors.txt)"
check "no output after a failing compile" no "$( [ -e bad.tesk ] && echo yes || echo no )"

printf 'event.load\r\n  &x = num.abs(num.compute(1-5)) // c\r\n\r\nif(&x >= 4 && &ok = true)\n  system.message("Got: "&x)\nif.end\n&a[&i] = ?(&x<>3, "yes", no)\nevent.end' > good.lum
"$qeltool" compile good.lum -o out.tesk
check "exit status of a good compile" 0 "$?"
# every byte is stored complemented: "e" (0x65) is stored as 0x9a
check "complemented bytes" "9a 89" "$(od -An -tx1 -N2 out.tesk | tr -s ' ' | sed 's/^ //')"
check "disasm of the compiled script" "    0  event.load()
    1  &x = s([num.abs([num.compute(1-5)])])
    2  if([ [&x]>=4&&[&ok]=1])
    3  system.message(Got: [&x])
    4  if.end()
    5  &a[[&i]] = s([?([ [&x]<>3].yes.no)])
    6  event.end()" "$("$qeltool" disasm out.tesk)"

"$qeltool" compile good.lum
check "default output name" yes "$( [ -e good.tesk ] && cmp -s good.tesk out.tesk && echo yes || echo no )"

"$qeltool" compile missing.lum 2> errors.txt
check "exit status for a missing file" 1 "$?"
check "message for a missing file" "qeltool compile: cannot read missing.lum" "$(cat errors.txt)"
exit $failed
