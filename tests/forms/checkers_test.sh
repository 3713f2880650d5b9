#!/bin/sh
# The form checkers against small modules built right or wrong on purpose: each wrong build must
# be refused with its own reason, and the right one accepted.
#   tests/forms/checkers_test.sh RELEASE_BUILD LINUX32_BUILD WIN32_BUILD
# The build folders supply the host libraries that the fixtures link against: libmx.so and
# libmex.so of the x86-64 build (the _730 names) and of the 32-bit build, and the Windows import
# libraries (libmx.dll.a, libmex.dll.a).
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
release=$1
linux32=$2
win32=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$root/tests/forms/fixture.cpp
inc="-I$root/hostlayer/include"
passed=0
failed=0

# expect NAME CHECKER FILE TEXT: the checker refuses FILE with a message holding TEXT, or accepts
# it when TEXT is "accepted".
expect() {
  name=$1 checker=$2 file=$3 text=$4
  out=$("$root/tools/$checker" "$file" 2>&1)
  rc=$?
  if [ "$text" = accepted ]; then
    [ $rc -eq 0 ] && ok=1 || ok=0
  else
    [ $rc -ne 0 ] && echo "$out" | grep -qF -- "$text" && ok=1 || ok=0
  fi
  if [ $ok -eq 1 ]; then
    passed=$((passed + 1))
    echo "ok   $name"
  else
    failed=$((failed + 1))
    echo "FAIL $name: expected '$text', exit $rc:"
    echo "$out" | sed 's/^/     /'
  fi
}

map="-Wl,--version-script=$root/common/mex.map"
sse="-msse2 -mfpmath=sse"

# x86-64 Linux: g++ with the flags and libraries of the real build, one thing changed. The host
# libraries of the release build have the _730 names only, so every name a fixture imports
# without them is left undefined on purpose (no -Wl,--no-undefined there).
a64() {
  out=$work/$1.mexa64
  shift
  g++ -std=c++17 -O2 -fPIC -shared -ffp-contract=off -DHOSTLAYER_INDEX_UINT64 $inc -o "$out" \
    "$src" "$root/common/mexversion.cpp" "$@" -L"$release" -lmx -lmex || echo "build failed: $out"
}
api="-DHOSTLAYER_API_730 -static-libgcc"
a64 good $api $map -Wl,--no-undefined
a64 libm $api -DFIXTURE_LIBM $map -Wl,--no-undefined
a64 plain $map
a64 v800 -DmxCreateDoubleMatrix=mxCreateDoubleMatrix_800 $map
a64 v700 -DmxCreateDoubleMatrix=mxCreateDoubleMatrix_700 $map
a64 noscript $api
a64 runpath $api $map -Wl,-rpath,"$release"
a64 rpath $api $map -Wl,--disable-new-dtags,-rpath,"$release"
a64 stdcxx $api $map -Wl,--no-as-needed -lstdc++
a64 gcc_s $api $map -Wl,--no-as-needed -lgcc_s
a64 layer $api -DFIXTURE_EXTRA_IMPORT $map
expect "mexa64 built as delivered" check-mexa64.sh "$work/good.mexa64" accepted
expect "mexa64 calling libm" check-mexa64.sh "$work/libm.mexa64" accepted
expect "mexa64 with the names from before 7.3" check-mexa64.sh "$work/plain.mexa64" \
  "imports mxCreateDoubleMatrix, MATLAB's entry point from before 7.3"
expect "mexa64 with the interleaved-complex names" check-mexa64.sh "$work/v800.mexa64" \
  "imports mxCreateDoubleMatrix_800, a name of another array API level"
expect "mexa64 with _700 names" check-mexa64.sh "$work/v700.mexa64" \
  "imports mxCreateDoubleMatrix_700, a name of another array API level"
expect "mexa64 without the version script" check-mexa64.sh "$work/noscript.mexa64" \
  "exported symbols differ"
expect "mexa64 with a RUNPATH" check-mexa64.sh "$work/runpath.mexa64" \
  "has a run path (RUNPATH $release)"
expect "mexa64 with an RPATH" check-mexa64.sh "$work/rpath.mexa64" \
  "has a run path (RPATH $release)"
expect "mexa64 needing libstdc++" check-mexa64.sh "$work/stdcxx.mexa64" "needs libstdc++.so.6"
expect "mexa64 needing libgcc_s" check-mexa64.sh "$work/gcc_s.mexa64" "needs libgcc_s.so.1"
expect "mexa64 importing a host-layer test function" check-mexa64.sh "$work/layer.mexa64" \
  "which is not an operation of libmx or libmex"

# The version script keeps the API level record of MATLAB's mex global when a module has one
# (the checker, for the forms built here, refuses it).
a64 apiversion $api -DFIXTURE_API_VERSION $map -Wl,--no-undefined
if readelf --dyn-syms -W "$work/apiversion.mexa64" | awk '$5 == "GLOBAL" && $7 != "UND" { print $8 }' |
  grep -qx 'mexfilerequiredapiversion@@MEX'; then
  passed=$((passed + 1))
  echo "ok   common/mex.map keeps mexfilerequiredapiversion global"
else
  failed=$((failed + 1))
  echo "FAIL common/mex.map keeps mexfilerequiredapiversion global:"
  readelf --dyn-syms -W "$work/apiversion.mexa64" | sed 's/^/     /'
fi
expect "mexa64 with the API level record" check-mexa64.sh "$work/apiversion.mexa64" \
  "exported symbols differ"

# 32-bit Linux: g++ -m32 with the flags and libraries of the real build, one thing changed.
glx() {
  out=$work/$1.mexglx
  shift
  g++ -m32 -std=c++17 -O2 -fPIC -shared -ffp-contract=off -DHOSTLAYER_INDEX_INT32 $inc -o "$out" \
    "$src" "$root/common/mexversion.cpp" "$@" -L"$linux32" -lmx -lmex || echo "build failed: $out"
}
glx good $sse $map -static-libgcc
glx division $sse $map -static-libgcc -DFIXTURE_WIDE_DIVISION
glx sharedgcc $sse $map -shared-libgcc -DFIXTURE_WIDE_DIVISION
glx x87 -mfpmath=387 $map
glx noscript $sse
glx soname $sse $map -Wl,-soname,good.mexglx
glx runpath $sse $map -Wl,-rpath,"$linux32"
glx v730 $sse $map -DmxCreateDoubleMatrix=mxCreateDoubleMatrix_730
g++ -m64 -std=c++17 -O2 -fPIC -shared -DHOSTLAYER_INDEX_INT32 $inc -o "$work/wide.mexglx" "$src" \
  "$root/common/mexversion.cpp" $map -Wl,--unresolved-symbols=ignore-all
expect "mexglx built as delivered" check-mexglx.sh "$work/good.mexglx" accepted
expect "mexglx dividing 64-bit integers, static libgcc" check-mexglx.sh "$work/division.mexglx" \
  accepted
expect "mexglx dividing 64-bit integers, shared libgcc" check-mexglx.sh \
  "$work/sharedgcc.mexglx" "needs libgcc_s.so.1"
expect "mexglx importing the division helper" check-mexglx.sh "$work/sharedgcc.mexglx" \
  "from libgcc_s.so.1: besides libmx and libmex only libc.so.6 and libm.so.6"
expect "mexglx with x87 arithmetic" check-mexglx.sh "$work/x87.mexglx" "x87 arithmetic"
expect "mexglx without the version script" check-mexglx.sh "$work/noscript.mexglx" \
  "exported symbols differ"
expect "mexglx with a soname" check-mexglx.sh "$work/soname.mexglx" "has a soname"
expect "mexglx with a RUNPATH" check-mexglx.sh "$work/runpath.mexglx" \
  "has a run path (RUNPATH $linux32)"
expect "mexglx with _730 names" check-mexglx.sh "$work/v730.mexglx" \
  "imports mxCreateDoubleMatrix_730, an entry point with 64-bit sizes"
expect "mexglx built for x86-64" check-mexglx.sh "$work/wide.mexglx" "not ELF32"
expect "mexglx offered as mexa64" check-mexa64.sh "$work/good.mexglx" "not ELF64"

# 32-bit Windows: MinGW with the flags of the real build, one thing changed.
cxx=i686-w64-mingw32-g++-posix
w32() {
  out=$work/$1.mexw32
  shift
  $cxx -std=c++17 -O2 -shared -DHOSTLAYER_INDEX_INT32 $inc -o "$out" "$src" "$@" \
    "$win32/libmx.dll.a" "$win32/libmex.dll.a" || echo "build failed: $out"
}
static="$sse -static-libgcc -static-libstdc++"
printf 'EXPORTS\n  mexFunction @1\n' >"$work/plain.def"
printf 'EXPORTS\n  _mexFunction = mexFunction @2\n' >"$work/second.def"
printf 'LIBRARY other.mexw32\nEXPORTS\n  _mexFunction = mexFunction @1\n' >"$work/named.def"
w32 good $static "$root/common/mexw32.def"
w32 autoexport $static
w32 plain $static "$work/plain.def"
w32 second $static "$work/second.def"
w32 named $static "$work/named.def"
w32 sharedgcc $sse -shared-libgcc "$root/common/mexw32.def"
w32 x87 -mfpmath=387 -static-libgcc -static-libstdc++ "$root/common/mexw32.def"
w32 layer $static -DFIXTURE_EXTRA_IMPORT "$root/common/mexw32.def"
expect "mexw32 built as delivered" check-mexw32.sh "$work/good.mexw32" accepted
expect "mexw32 exporting everything" check-mexw32.sh "$work/autoexport.mexw32" \
  "export table differs"
expect "mexw32 exporting the undecorated name" check-mexw32.sh "$work/plain.mexw32" \
  "export table differs"
expect "mexw32 exporting at ordinal 2" check-mexw32.sh "$work/second.mexw32" "export table differs"
expect "mexw32 whose export table has another name" check-mexw32.sh "$work/named.mexw32" \
  "export table not named named.mexw32"
expect "mexw32 importing the shared libgcc" check-mexw32.sh "$work/sharedgcc.mexw32" \
  "imports libgcc_s_dw2-1.dll"
expect "mexw32 importing a host-layer test function" check-mexw32.sh "$work/layer.mexw32" \
  "imports from libmx.dll more than mx operations"
expect "mexw32 with x87 arithmetic" check-mexw32.sh "$work/x87.mexw32" "x87 arithmetic"
expect "x86-64 ELF offered as mexw32" check-mexw32.sh "$work/wide.mexglx" "not an i386 PE image"

echo "checkers: $passed passed, $failed failed"
[ $failed -eq 0 ]
