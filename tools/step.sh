#!/bin/sh
# Runs one step of a make target quietly: prints one line, "NAME: ok (N s)", with the closing
# line of a test run when there is one, and keeps the whole output in build/logs/NAME.log. When
# the step fails, prints that log in full and fails.
#   tools/step.sh NAME COMMAND [ARG...]
name=$1
shift
mkdir -p build/logs
log=build/logs/$(printf '%s' "$name" | tr -c 'A-Za-z0-9_.-' '-').log
start=$(date +%s)
"$@" >"$log" 2>&1
rc=$?
seconds=$(($(date +%s) - start))
if [ $rc -ne 0 ]; then
  cat "$log"
  echo "$name: FAILED (exit $rc, $seconds s; log $log)"
  exit $rc
fi
summary=$(grep -E 'tests passed|[0-9]+ passed, [0-9]+ failed' "$log" | tail -1)
echo "$name: ok ($seconds s)${summary:+ $summary}"
