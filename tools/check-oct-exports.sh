#!/bin/sh
# Fails unless the native Octave module $1 (NAME.oct) exports exactly its installer GNAME, the one
# symbol Octave looks up: the module's mexFunction, its mx operations and everything else stay
# hidden, so they never resolve to another module's or to Octave's own MEX interface; and takes no
# mx or mex operation from elsewhere (Octave exports its own, over its own arrays: one the native
# form lacks would be bound to Octave's and crash).
set -eu
f=$1
name=$(basename "$f" .oct)
got=$(nm -D --defined-only "$f" | awk '{ print $3 }' | sort)
if [ "$got" != "G$name" ]; then
  echo "$f: exported symbols differ" >&2
  echo "expected: G$name" >&2
  echo "got:" >&2; printf '%s\n' "$got" >&2
  exit 1
fi
foreign=$(nm -D --undefined-only "$f" | awk '{ print $2 }' | grep -E '^(mx|mex)[A-Z]' || true)
if [ -n "$foreign" ]; then
  echo "$f: takes mx or mex operations from another library:" >&2
  printf '%s\n' "$foreign" >&2
  exit 1
fi
echo "$f: exports G$name only, takes no mx or mex operation from elsewhere"
