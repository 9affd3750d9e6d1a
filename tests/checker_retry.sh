#!/bin/sh
# Runs a test program (the command and its arguments). A run that failed only
# because the leak checker itself broke down at the program's end (its own
# fatal error while it stopped the program's threads, with no leak found and
# no test failed) says nothing about the program: it runs once more, and that
# run decides. A leak, a failed test or any other failure fails at once.
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
"$@" >"$out" 2>&1
status=$?
cat "$out"
if [ "$status" -ne 0 ] &&
  grep -q "LeakSanitizer has encountered a fatal error" "$out" &&
  ! grep -q "LeakSanitizer: detected memory leaks" "$out" &&
  ! grep -q "^\[  FAILED  \]" "$out"; then
  echo "checker_retry: the leak checker broke down at the end of the run, not the program; it runs once more"
  "$@"
  status=$?
fi
exit "$status"
