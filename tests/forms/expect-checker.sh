#!/bin/sh
# One test of a form checker: it accepts FILE (TEXT is "accepted"), or refuses it with a message
# holding TEXT. The files are small modules that the build makes by the recipe of a form, right
# or with one thing wrong on purpose (cmake/forms.cmake).
#   tests/forms/expect-checker.sh CHECKER FILE TEXT
set -u
checker=$1 file=$2 text=$3
out=$("$checker" "$file" 2>&1)
rc=$?
if [ "$text" = accepted ]; then
  [ $rc -eq 0 ] && exit 0
elif [ $rc -ne 0 ] && printf '%s\n' "$out" | grep -qF -- "$text"; then
  exit 0
fi
echo "$(basename "$checker") $file: expected '$text', exit $rc:"
printf '%s\n' "$out" | sed 's/^/     /'
exit 1
