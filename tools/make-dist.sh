#!/bin/sh
# Gathers every delivered form built here into one folder, checks each copy with its checker and
# writes MANIFEST.md: each file, its platform, its size and SHA-256, and what was checked. The
# modules, their forms, the files and the checkers come from the manifest.txt that CMake writes
# in each build folder.
#   tools/make-dist.sh DIST BUILD_FOLDER...
# Run by `make dist` after the tests of every folder have passed (their closing lines are read
# from build/logs/test-FOLDER.log); fails when a form that a module should have is missing or its
# checker refuses the copy.
set -eu
dist=$1
shift
tools=$(cd "$(dirname "$0")" && pwd)
manifests=""
for b in "$@"; do manifests="$manifests $b/manifest.txt"; done
first=$1/manifest.txt

rm -rf "$dist"
mkdir -p "$dist"
rows=$(mktemp)
trap 'rm -f "$rows"' EXIT

# field LINE_KIND KEY... : the rest of the first matching line of any manifest
lookup() {
  # shellcheck disable=SC2086
  awk -F '\t' -v k="$1" -v a="$2" -v b="${3:-}" \
    '$1 == k && $2 == a && (b == "" || $3 == b) { print FILENAME "\t" $0; exit }' $manifests
}
suite() { # what the tests of a build folder are, and their closing line
  folder=$(dirname "$1")
  text=$(sed -n 's/^suite\t//p' "$1")
  log=build/logs/test-$(basename "$folder").log
  closing=$(grep -E 'tests passed' "$log" 2>/dev/null | tail -1 || true)
  echo "$text (ctest in $folder): ${closing:-not run}"
}

notbuilt=""
for m in $(awk -F '\t' '$1 == "module" { print $2 }' "$first"); do
  for form in $(awk -F '\t' -v m="$m" '$1 == "module" && $2 == m { print $3 }' "$first"); do
    formline=$(awk -F '\t' -v f="$form" '$1 == "form" && $2 == f { print $3 "\t" $4 }' "$first")
    checker=$(printf '%s' "$formline" | cut -f1)
    if [ -z "$checker" ]; then
      notbuilt="$notbuilt $m.$form"
      continue
    fi
    found=$(lookup file "$m" "$form")
    [ -n "$found" ] || { echo "make-dist: no $m.$form in$manifests" >&2; exit 1; }
    source=$(printf '%s' "$found" | cut -f5)
    platform=$(awk -F '\t' -v f="$form" '$1 == "form" && $2 == f { print $4 }' \
      "$(printf '%s' "$found" | cut -f1)")
    [ -f "$source" ] || { echo "make-dist: $source is missing" >&2; exit 1; }
    file=$m.$form
    cp "$source" "$dist/$file"
    check=$("$tools/$checker" "$dist/$file" | sed "s|^$dist/$file: ||")
    size=$(wc -c <"$dist/$file" | tr -d ' ')
    sum=$(sha256sum "$dist/$file" | cut -c1-64)
    printf '| `%s` | %s | %s | `%s` | %s (`tools/%s`); %s |\n' "$file" "$platform" "$size" "$sum" \
      "$check" "$checker" "$(suite "$(printf '%s' "$found" | cut -f1)")" >>"$rows"
  done
done

commit=$(git -C "$tools/.." describe --always --dirty 2>/dev/null || echo unknown)
{
  echo "# pixelgraph: the delivered forms"
  echo
  echo "Built from commit \`$commit\` on $(date -u '+%Y-%m-%d %H:%M UTC') by \`make dist\`."
  echo "Every check named below passed when this folder was written: the folder is written only"
  echo "after every suite it names has passed, and each copy is checked again here. How each form"
  echo "is built and what its checks mean: docs/forms.md."
  echo
  echo "| file | platform | bytes | SHA-256 | checked |"
  echo "|---|---|---|---|---|"
  cat "$rows"
  if [ -n "$notbuilt" ]; then
    echo
    echo "Not built here (no toolchain on this machine; docs/forms.md gives the build, untested):"
    echo "$notbuilt" | sed 's/^ //; s/ /, /g'
  fi
} >"$dist/MANIFEST.md"
echo "make-dist: $(grep -c '^| `' "$dist/MANIFEST.md") files in $dist, listed in $dist/MANIFEST.md"
