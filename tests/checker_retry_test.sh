#!/bin/sh
# The retry of tests/checker_retry.sh over a stand-in program that ends as a
# table of cases says: only the leak checker's own breakdown is run again,
# once; a leak or a failed test fails at the first run. A run that hangs and
# is ended from outside has shown its output up to there, and leaves nothing
# in the temporary folder.
#
# Only the row that hangs on purpose is ended from outside, since that end is
# what it tests; every other row runs to its own end however slow or busy the
# machine is (a retry that hangs there is ended by the test's own time limit).
retry=$1
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cat >"$work/program" <<'PROGRAM'
#!/bin/sh
# $1: what each run does, one letter a run (p passes, c the checker breaks
# down, l a leak, b a leak and then the checker's breakdown, f a failed test
# whose run the checker also broke down, h a test that hangs). What the test
# framework says goes to standard output, what the leak checker says to
# standard error, as the real ones do.
runs=$(cat "$0.runs" 2>/dev/null || echo 0)
echo $((runs + 1)) >"$0.runs"
case $(printf %s "$1" | cut -c$((runs + 1))) in
  p) echo "[  PASSED  ] 3 tests."; exit 0 ;;
  c) echo "[  PASSED  ] 3 tests."; echo "Tracer caught signal 11" >&2
     echo "==1==LeakSanitizer has encountered a fatal error." >&2; exit 1 ;;
  l) echo "[  PASSED  ] 3 tests."; echo "==1==ERROR: LeakSanitizer: detected memory leaks" >&2; exit 23 ;;
  b) echo "==1==ERROR: LeakSanitizer: detected memory leaks" >&2
     echo "==1==LeakSanitizer has encountered a fatal error." >&2; exit 23 ;;
  f) echo "[  FAILED  ] Some.Test"; echo "==1==LeakSanitizer has encountered a fatal error." >&2; exit 1 ;;
  h) echo "[ RUN      ] Some.TestThatHangs"; exec sleep 600 ;;
esac
exit 99
PROGRAM
chmod +x "$work/program"
failed=0
# what the runs do, the status wanted (k: ended by the time limit), the runs wanted
rows="p_0_1 cp_0_2 cc_1_2 cl_23_2 l_23_1 bp_23_1 fp_1_1 h_k_1"
for row in $rows; do
  IFS=_
  set -- $row
  unset IFS
  rm -f "$work/program.runs"
  rm -rf "$work/tmp"
  mkdir "$work/tmp"
  named=yes
  if [ "$2" = k ]; then
    # The run hangs in its test. It is ended as a test's time limit ends a
    # run: every process of it is killed, the retry's own shell included. It
    # is ended once the hung test's name has reached the output, which a
    # retry that passes the output on as it is written does at once; one
    # that holds it until the run's end never shows it, and is ended after
    # two minutes.
    rm -f "$work/group"
    TMPDIR="$work/tmp" setsid -w sh -c 'echo $$ >"$1"; shift; exec bash "$@"' sh \
      "$work/group" "$retry" "$work/program" "$1" >"$work/out" 2>&1 &
    run=$!
    until=$(($(date +%s) + 120))
    until grep -q "^\[ RUN      \] Some.TestThatHangs" "$work/out"; do
      if [ "$(date +%s)" -ge "$until" ] || ! kill -0 "$run" 2>/dev/null; then
        named=no
        break
      fi
      sleep 0.1
    done
    group=$(cat "$work/group" 2>/dev/null)
    [ -n "$group" ] && kill -s KILL -- "-$group" 2>/dev/null
    # (The shell's own "Killed" is not the run's output.)
    { wait "$run"; } 2>/dev/null
    status=$?
    # Killed only if it still ran: a run that ended by itself is no hang.
    [ "$status" -eq 137 ] && status=k
  else
    TMPDIR="$work/tmp" bash "$retry" "$work/program" "$1" >"$work/out" 2>&1
    status=$?
  fi
  runs=$(cat "$work/program.runs")
  problem=
  if [ "$status" != "$2" ] || [ "$runs" != "$3" ]; then
    problem="status $status after $runs runs; wanted $2 after $3"
  elif [ "$named" = no ]; then
    problem="the test that hung is not named in the output"
  elif [ -n "$(ls -A "$work/tmp")" ]; then
    problem="left in the temporary folder: $(ls -A "$work/tmp")"
  fi
  if [ -n "$problem" ]; then
    echo "FAILED: runs \"$1\": $problem"
    cat "$work/out"
    failed=$((failed + 1))
  fi
done
echo "$(($(echo $rows | wc -w) - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
