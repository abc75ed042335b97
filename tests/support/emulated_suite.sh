#!/usr/bin/env bash
# Runs the 32-bit Windows suite in its emulated wine process:
#   emulated_suite.sh LOG SECONDS PROGRAM [ARGUMENTS...] [--gtest_filter=-EXCLUDED]
# Under qemu-i386, wine's process now and then crashes in the emulator
# (qemu's "uncaught target signal") or stops, waiting, tests unfinished,
# where the same binary passes in a process of its own. Such an end gives no
# verdict on the test that was running, so the suite goes on in a new
# process from that test, leaving out the tests already done, and says so
# loudly. A test whose process ends without a verdict twice in a row is a
# failure; a test that fails is never run again; a run that ends with a
# status of its own (the suite's 0 or 1, or a Windows exception's code) is
# final. The whole output is kept in LOG; what is printed is what
# --gtest_brief prints, with the lines of each new start.
set -u
log="$1"
limit="$2"
shift 2
# The filter given, if any, is the last argument, and only leaves tests out.
excluded=""
if [ $# -gt 0 ] && [[ "${!#}" == --gtest_filter=-* ]]; then
  excluded="${!#}"
  excluded="${excluded#--gtest_filter=-}"
  set -- "${@:1:$(($# - 1))}"
fi
: >"$log"
# The line GoogleTest ends each test with (the summary's lines have no
# time); handed to awk through the environment, which keeps its backslashes.
export finished_line='^\[ *(OK|FAILED|SKIPPED) *\] .* \([0-9]+ ms\)$'
failed=0
stopped_in=""
for attempt in 1 2 3 4 5; do
  part="$log.$attempt"
  timeout --kill-after=30 "$limit" "$@" "--gtest_filter=-$excluded" >"$part" 2>&1
  status=$?
  # Wine's console output ends its lines with CR LF.
  sed -i 's/\r$//' "$part"
  cat "$part" >>"$log"
  grep -v -e '^\[ RUN      \]' -e '^\[       OK \]' -e '^\[----------\]' -e '^Note: Google Test filter' "$part"
  if awk '$0 ~ ENVIRON["finished_line"] && $2 == "FAILED" { found = 1 } END { exit !found }' "$part"; then
    failed=1
  fi
  if [ "$status" -lt 124 ]; then
    [ "$failed" -eq 1 ] && [ "$status" -eq 0 ] && status=1
    exit "$status"
  fi
  # Which test the process ended in: the last one started and not finished.
  running="$(awk '/^\[ RUN      \] / { running = $4 }
    $0 ~ ENVIRON["finished_line"] { running = "" }
    END { print running }' "$part")"
  echo "!!! the emulated suite's process ended without a verdict (status $status: killed by a signal," \
    "or still running after $limit s), ${running:+in $running, }attempt $attempt"
  if [ -n "$running" ] && [ "$running" = "$stopped_in" ]; then
    echo "!!! $running ended its process without a verdict twice in a row: counted as failed"
    exit 1
  fi
  stopped_in="$running"
  # Leave out what this process finished.
  finished="$(awk '$0 ~ ENVIRON["finished_line"] { name = $4; sub(/,$/, "", name); print name }' "$part")"
  for name in $finished; do
    excluded="${excluded:+$excluded:}$name"
  done
done
echo "!!! the emulated suite's process ended without a verdict $attempt times: counted as failed"
exit 1
