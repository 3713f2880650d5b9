#!/bin/sh
# Refreshes the committed corpus of each target: fuzzes it for a set time from the committed
# corpus and the regression inputs (fuzz/run.sh), then writes fuzz/corpus/NAME anew as the
# smallest set of inputs that covers what the committed corpus and the new inputs cover
# (libFuzzer's -merge=1).
#   fuzz/refresh-corpus.sh ROOT SECONDS MODULE...
set -eu
root=$1 seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
FUZZ_LOCK=1 "$here/run.sh" "$root" "$seconds" "$@"
for m in "$@"; do
  fresh=$root/corpus-merge/$m
  rm -rf "$fresh"
  mkdir -p "$fresh" "$here/corpus/$m"
  "$root/fuzz_$m" -merge=1 -timeout=10 -rss_limit_mb=3072 -malloc_limit_mb=2200 "$fresh" \
    "$here/corpus/$m" "$root/corpus/$m" >"$root/logs/$m-merge.log" 2>&1
  rm -rf "$here/corpus/$m"
  mv "$fresh" "$here/corpus/$m"
  echo "$m: $(find "$here/corpus/$m" -type f | wc -l) inputs in fuzz/corpus/$m"
done
