#!/bin/sh
# Prints the error texts of a module, one a line, in the order its kernel header declares them:
# the string of every `const char* const kName = "...";` outside comments. A module declares its
# texts in the order its gateway checks them, which is the order its help lists them
# (tests/package/check_help.m compares the two).
#   tools/error-texts.sh kernels/NAME.h
set -eu
sed -e 's|//.*$||' "$1" | tr '\n' ' ' |
  grep -o 'const[[:space:]]*char[[:space:]]*\*[[:space:]]*const[[:space:]]*k[A-Za-z0-9_]*[[:space:]]*=[[:space:]]*"[^"]*"' |
  sed 's/^[^"]*"\(.*\)"$/\1/'
