#!/usr/bin/env bash
# Runs the 32-bit Windows suite in its one emulated wine process:
#   emulated_suite.sh SECONDS PROGRAM [ARGUMENTS...]
# Under qemu-i386, wine's process now and then crashes in the emulator
# (qemu's "uncaught target signal") or stops, waiting, tests unfinished,
# where the same binary passes when run again. Such a run gives no verdict,
# so it is run once more, and said loudly. A run that ends with a status of
# its own (the suite's 0 or 1, or a Windows exception's code) is final: a
# test that fails is never run again.
set -u
limit="$1"
shift
for attempt in 1 2; do
  timeout --kill-after=30 "$limit" "$@"
  status=$?
  if [ "$status" -lt 124 ]; then
    exit "$status"
  fi
  echo "!!! the emulated suite's process ended without a verdict (status $status: killed by a signal," \
    "or still running after $limit s), attempt $attempt of 2"
done
exit "$status"
