#!/bin/sh
# Copies a built toolbox (FROM: its .m files, private/ and NAME.mex modules) into TO with every
# function and module renamed NAME_main, so that it runs beside this checkout's toolbox in one
# Octave process (bench_segment_ab.m).
#   sh bench/octave/rename_main.sh FROM TO
set -eu
from=$1
to=$2
mkdir -p "$to/private"
names=$(cd "$from" && ls *.m *.mex private/*.m 2>/dev/null | sed 's|^private/||; s|\.m$||; s|\.mex$||' |
        sort -u | grep -v '^Contents$')
script=""
for n in $names; do
  script="$script s/\\b$n\\b/${n}_main/g;"
done
for f in "$from"/*.m "$from"/private/*.m; do
  n=$(basename "$f" .m)
  [ "$n" = Contents ] && continue
  dir=$to
  case $f in */private/*) dir=$to/private ;; esac
  sed "$script" "$f" > "$dir/${n}_main.m"
done
for f in "$from"/*.mex; do
  cp "$f" "$to/$(basename "$f" .mex)_main.mex"
done
