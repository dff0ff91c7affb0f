#!/usr/bin/env bash
# leaves-nothing.sh PROGRAM [ARGUMENT...]
# Runs a test program with a temporary folder (TMPDIR) of its own, which also holds its user's
# settings folder (XDG_CONFIG_HOME, not made in advance), and fails when the program leaves
# anything in it, naming what: a test program removes every file it makes. Qt is given a runtime
# folder (XDG_RUNTIME_DIR) as in a desktop session; without one it makes its own in the temporary
# folder and keeps it. Both folders are removed at the end. The exit status is the program's, or
# 1 where the program passed but left files.
set -u

folder=$(mktemp -d "${TMPDIR:-/tmp}/korvane-whole-XXXXXX") || exit 1
runtime=''
trap 'rm -rf "$folder" ${runtime:+"$runtime"}' EXIT
runtime=$(mktemp -d "${TMPDIR:-/tmp}/korvane-runtime-XXXXXX") || exit 1

TMPDIR=$folder XDG_CONFIG_HOME=$folder/settings XDG_RUNTIME_DIR=$runtime "$@"
status=$?

left=$(find "$folder" -mindepth 1)
if [[ -n $left ]]; then
  echo "leaves-nothing.sh: $(basename "${!#}") left behind:" >&2
  echo "${left//"$folder"/\$TMPDIR}" >&2
  ((status == 0)) && status=1
fi
exit "$status"
