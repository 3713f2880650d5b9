#!/bin/sh
# The copy commands of a configured build folder name the file they write, not only its folder:
# `cmake -E copy FILE DIR` run before DIR exists writes a file named DIR, which every later
# step that needs the folder then fails on. Each destination must end in a file name with the
# source's extension. Reads the rules CMake wrote (Makefiles or Ninja).
#   tests/build/copy-rules.sh BUILD_DIR
set -eu
dir=$1
rules=$(find "$dir" -name build.make -o -name build.ninja | grep -v /_deps/ || true)
[ -n "$rules" ] || { echo "no build rules under $dir" >&2; exit 1; }
# shellcheck disable=SC2086
bad=$(grep -ho -- '-E copy [^&;]*' $rules | awk '{
  # the arguments after "copy": sources, then the destination
  dest = $NF; src = $(NF - 1)
  n = split(src, s, "/"); m = split(dest, d, "/")
  ext = s[n]; sub(/^[^.]*/, "", ext)
  if (ext == "" || substr(d[m], length(d[m]) - length(ext) + 1) != ext) print src " -> " dest
}')
count=$(grep -ho -- '-E copy ' $rules | wc -l)
if [ -n "$bad" ]; then
  echo "copy commands whose destination is no file name:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "$count copy commands, each to a file name"
