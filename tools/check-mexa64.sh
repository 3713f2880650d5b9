#!/bin/sh
# Fails unless the Linux x86-64 module $1 (NAME.mexa64) is an ELF64 x86-64 shared object that
# imports what MATLAB's mex gives a module at its default array API level, 64-bit sizes with
# separate complex (tools/check-imports.sh largeArrayDims: the _730 names, libmx.so and libmex.so
# besides libc and libm), and passes the check of every Linux module (tools/check-exports.sh:
# exports, soname, run path).
set -eu
f=$1
tools=$(dirname "$0")
fail() {
  echo "$f: $*" >&2
  exit 1
}
header=$(readelf -h -W "$f" 2>/dev/null) || fail "not an ELF file"
echo "$header" | grep -q 'Class:[[:space:]]*ELF64$' || fail "not ELF64"
echo "$header" | grep -q 'Machine:[[:space:]]*Advanced Micro Devices X86-64$' || fail "not x86-64"
echo "$header" | grep -q 'Type:[[:space:]]*DYN' || fail "not a shared object"
imports=$("$tools/check-imports.sh" largeArrayDims "$f")
"$tools/check-exports.sh" "$f" >/dev/null
echo "$f: ELF64 x86-64, ${imports#"$f: "}, exports mexFunction@@MEX mexVersion@@MEX only, no soname, no run path"
