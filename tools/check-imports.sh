#!/bin/sh
# Fails unless the Linux module $2 takes from other libraries exactly what a MATLAB host gives a
# module built at the array API level $1. The levels (docs/forms.md):
#   largeArrayDims       64-bit sizes, separate complex (-largeArrayDims, from R2018a on named
#                        -R2017b, the default of current releases): the operations whose sizes
#                        changed in MATLAB 7.3 under their names with the suffix _730.
#   compatibleArrayDims  32-bit sizes, as on 32-bit hosts: every operation under its plain name.
# Checked: NEEDED holds libmx.so and libmex.so and nothing else but libc.so.6 and libm.so.6 (no
# libgcc_s, no libstdc++); every undefined symbol is an operation of the level's list (from
# libmx or libmex, unversioned as in our host layer or at a version of theirs), a symbol that
# libc.so.6 or libm.so.6 supplies (told by the file of its version), or a weak reference of the C
# runtime's start-up code. Every fault is reported. The run path is checked with the exports
# (tools/check-exports.sh).
set -eu
level=$1
f=$2
fail() {
  echo "$f: $*" >&2
  exit 1
}

# The operations the modules use whose sizes became mwSize/mwIndex in MATLAB 7.3, and the others.
changed="mxCreateDoubleMatrix mxCreateNumericMatrix mxCreateSparse mxGetIr mxGetJc mxGetNzmax mxSetM"
plain="mexErrMsgTxt mxGetClassID mxGetData mxGetElementSize mxGetM mxGetN mxGetNumberOfElements
  mxGetPi mxGetPr mxGetScalar mxIsChar mxIsComplex mxIsDouble mxIsEmpty mxIsInt32 mxIsLogical
  mxIsNumeric mxIsSingle mxIsSparse mxIsUint32 mxMalloc mxFree mxRealloc mxSetData"
startup="__cxa_finalize __gmon_start__ _ITM_deregisterTMCloneTable _ITM_registerTMCloneTable"
case $level in
  largeArrayDims) allowed="$plain $(printf '%s_730 ' $changed)" ;;
  compatibleArrayDims) allowed="$plain $changed" ;;
  *)
    echo "check-imports: unknown level $level (largeArrayDims or compatibleArrayDims)" >&2
    exit 2
    ;;
esac
listed() { # NAME WORDS...: NAME is one of the words
  n=$1
  shift
  for w in "$@"; do [ "$w" = "$n" ] && return 0; done
  return 1
}

dynamic=$(readelf -d -W "$f" 2>/dev/null) || fail "not an ELF file"
needed=$(echo "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
# Version index -> the file that must supply it (the version needs of .gnu.version_r).
files=$(readelf -V -W "$f" |
  awk '/File:/ { for (i = 1; i < NF; i++) if ($i == "File:") file = $(i + 1) }
       /Name:/ && /Version:/ && file != "" { print $NF, file }')

# Every fault, one per line; all are reported.
faults=$(
  for lib in libmx.so libmex.so; do
    echo "$needed" | grep -qx "$lib" || echo "does not need $lib"
  done
  for lib in $needed; do
    listed "$lib" libmx.so libmex.so libc.so.6 libm.so.6 ||
      echo "needs $lib: a module needs libmx.so, libmex.so, libc.so.6 and libm.so.6 only"
  done
  readelf --dyn-syms -W "$f" | awk '$7 == "UND" && $8 != "" { print $5, $8, $9 }' |
    while read -r bind sym index; do
      name=${sym%%@*}
      if [ "$name" != "$sym" ]; then
        lib=$(echo "$files" | awk -v i="$(echo "$index" | tr -d '()')" '$1 == i { print $2 }')
        if [ -z "$lib" ]; then
          echo "cannot tell which library supplies $sym"
          continue
        fi
        listed "$lib" libc.so.6 libm.so.6 && continue
        if ! listed "$lib" libmx.so libmex.so; then
          echo "imports $sym from $lib: besides libmx and libmex only libc.so.6 and" \
            "libm.so.6 may supply symbols"
          continue
        fi
      fi
      listed "$name" $allowed && continue
      [ "$bind" = WEAK ] && listed "$name" $startup && continue
      case $name in
        *_700 | *_800)
          echo "imports $name, a name of another array API level than $level (_700, _800)" ;;
        *_730)
          echo "imports $name, an entry point with 64-bit sizes, at the level $level" \
            "(plain names)" ;;
        *)
          if listed "$name" $changed; then
            echo "imports $name, MATLAB's entry point from before 7.3 (32-bit sizes): at the" \
              "level $level it is ${name}_730"
          else
            echo "imports $name, which is not an operation of libmx or libmex at the level $level"
          fi
          ;;
      esac
    done
)
if [ -n "$faults" ]; then
  echo "$faults" | sed "s|^|$f: |" >&2
  exit 1
fi
echo "$f: imports the $level operations of libmx and libmex only, needs" $needed
