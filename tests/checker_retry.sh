#!/bin/bash
# Runs a test program (the command and its arguments). A run that failed only
# because the leak checker itself broke down at the program's end (its own
# fatal error while it stopped the program's threads, with no leak found and
# no test failed) says nothing about the program: it runs once more, and that
# run decides. A leak, a failed test or any other failure fails at once.
#
# The output goes on as it is written, so that a run ended from outside (the
# test's time limit) still shows how far it got, the test that hung among it.
# A copy is kept for the check in a temporary file that has no name from the
# start: nothing is left behind, however the run ends.
out=$(mktemp) || exit 1
exec 3>"$out" 4<"$out"
rm -f "$out"
"$@" 2>&1 3>&- 4<&- | tee /dev/fd/3
status=${PIPESTATUS[0]}
exec 3>&-
seen() { grep -q "$1" /dev/fd/4; }
if [ "$status" -ne 0 ] &&
  seen "LeakSanitizer has encountered a fatal error" &&
  ! seen "LeakSanitizer: detected memory leaks" &&
  ! seen "^\[  FAILED  \]"; then
  echo "checker_retry: the leak checker broke down at the end of the run, not the program; it runs once more"
  "$@" 3>&- 4<&-
  status=$?
fi
exit "$status"
