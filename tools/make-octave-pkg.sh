#!/bin/sh
# Writes the Octave package (docs/install.md) for the modules of a build's manifest, in its order:
# DESCRIPTION, COPYING, NEWS, INDEX, the help files in inst/, the sources and package/src/Makefile in
# src/. Archive times come from the last commit, so the same sources give the same tarball.
#   tools/make-octave-pkg.sh MANIFEST TARBALL
set -eu
manifest=$1 tarball=$2
root=$(cd "$(dirname "$0")/.." && pwd)
name=$(sed -n 's/^Name: *//p' "$root/package/DESCRIPTION")
version=$(sed -n 's/^Version: *//p' "$root/package/DESCRIPTION")
title=$(sed -n 's/^Title: *//p' "$root/package/DESCRIPTION")
modules=$(awk -F '\t' '$1 == "module" { print $2 }' "$manifest")
dir=$(dirname "$tarball")
stage=$dir/stage/$name-$version
rm -rf "$dir/stage"
mkdir -p "$stage/inst" "$stage/src/common" "$stage/src/modules" "$stage/src/kernels" \
  "$stage/src/octave" "$stage/src/hostlayer/include"
cp "$root/package/DESCRIPTION" "$root/package/COPYING" "$root/NEWS" "$stage/"
cp "$root/package/src/Makefile" "$stage/src/"
# The native form: the modules over the mx operations of octave/, with our mex.h.
cp "$root"/common/*.h "$stage/src/common/"
cp "$root"/octave/*.cpp "$root"/octave/*.h "$stage/src/octave/"
cp "$root/hostlayer/include/mex.h" "$stage/src/hostlayer/include/"
cp "$root"/kernels/*.h "$root/kernels/uses.txt" "$stage/src/kernels/"
for m in $modules; do
  cp "$root/modules/$m.cpp" "$stage/src/modules/"
  # The module's kernel (kernels/NAME.cpp and any kernels/NAME_*.cpp) and those it links
  # besides (kernels/uses.txt).
  for u in $m $(sed -n "s/^$m:[[:space:]]*//p" "$root/kernels/uses.txt"); do
    for k in "$root/kernels/$u.cpp" "$root/kernels/${u}"_*.cpp; do
      if [ -e "$k" ]; then cp "$k" "$stage/src/kernels/"; fi
    done
  done
  cp "$root/toolbox/$m.m" "$stage/inst/"
done
# The functions over the modules and what they share (toolbox/private), the self-test, and
# Contents.m without the build script, which the package does not ship.
functions=""
for f in "$root"/toolbox/*.m; do
  stem=$(basename "$f" .m)
  case " $modules Contents build_modules pixelgraph_selftest " in
    *" $stem "*) ;;
    *) functions="$functions $stem" ;;
  esac
done
mkdir -p "$stage/inst/private"
for f in $functions pixelgraph_selftest; do cp "$root/toolbox/$f.m" "$stage/inst/"; done
cp "$root"/toolbox/private/*.m "$stage/inst/private/"
"$root/tools/installed-contents.sh" "$root/toolbox/Contents.m" "$stage/inst/Contents.m"
{
  echo "$name >> $title"
  echo "Segmenting images"
  for f in $functions; do echo " $f"; done
  echo "Modules"
  for m in $modules; do echo " $m"; done
  echo "Checking"
  echo " pixelgraph_selftest"
} >"$stage/INDEX"
epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 0)
tar -C "$dir/stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime=@"$epoch" -cf - \
  "$name-$version" | gzip -n >"$tarball"
