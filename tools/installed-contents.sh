#!/bin/sh
# Contents.m as the installed toolbox ships it: without the "Building" section, since the build
# script is not installed with the modules (make octave's folder, the Octave package).
#   tools/installed-contents.sh SOURCE_CONTENTS_M DESTINATION
set -eu
sed '/^% Building$/,/^%$/d' "$1" >"$2"
