#!/bin/sh
# Fails unless the 32-bit Linux module $1 (NAME.mexglx) is an ELF32 x86 shared object that
# imports the operations of libmx.so and libmex.so under their plain names, 32-bit sizes, and
# nothing but libc and libm besides (tools/check-imports.sh compatibleArrayDims: no libgcc_s, no
# libstdc++), does its double arithmetic in SSE2 (no x87 arithmetic instruction), and passes the
# check of every Linux module (tools/check-exports.sh: exports, soname, run path).
set -eu
f=$1
fail() {
  echo "$f: $*" >&2
  exit 1
}
header=$(readelf -h -W "$f")
echo "$header" | grep -q 'Class:[[:space:]]*ELF32$' || fail "not ELF32"
echo "$header" | grep -q 'Machine:[[:space:]]*Intel 80386$' || fail "not 32-bit x86"
echo "$header" | grep -q 'Type:[[:space:]]*DYN' || fail "not a shared object"
imports=$("$(dirname "$0")/check-imports.sh" compatibleArrayDims "$f")
x87=$("$(dirname "$0")/find-x87.sh" objdump "$f" | head -5)
[ -z "$x87" ] || fail "x87 arithmetic instructions:
$x87"
"$(dirname "$0")/check-exports.sh" "$f" >/dev/null
echo "$f: ELF32 x86, ${imports#"$f: "}, SSE2 arithmetic, exports mexFunction@@MEX mexVersion@@MEX only, no soname, no run path"
