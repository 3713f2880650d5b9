#!/bin/sh
# Prints the error texts of a module source, one a line, in the order the source declares them:
# the string of every `const char* const kName = "...";` outside comments. A module declares its
# texts in the order its gateway checks them, which is the order its help lists them
# (tests/package/check_help.m compares the two).
#   tools/error-texts.sh [--c] modules/NAME.cpp
# With --c each text is printed as a C++ string literal followed by a comma, for an initializer.
set -eu
quote=0
if [ "$1" = --c ]; then
  quote=1
  shift
fi
sed -e 's|//.*$||' "$1" | tr '\n' ' ' |
  grep -o 'const[[:space:]]*char[[:space:]]*\*[[:space:]]*const[[:space:]]*k[A-Za-z0-9_]*[[:space:]]*=[[:space:]]*"[^"]*"' |
  sed 's/^[^"]*"\(.*\)"$/\1/' |
  if [ $quote = 1 ]; then sed 's/.*/"&",/'; else cat; fi
