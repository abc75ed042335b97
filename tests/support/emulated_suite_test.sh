#!/usr/bin/env bash
# The emulated suite's runner against a stand-in suite that prints as
# GoogleTest does and, as each case asks, passes, fails, crashes or hangs in
# a named test: a process that ends without a verdict is gone on from where
# it stopped, and no failure is ever turned into a pass.
#   emulated_suite_test.sh RUNNER
set -u
runner="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
problems=0

# The stand-in: tests First.A, First.B, Second.C/0 (a test with a parameter),
# Second.E and Third.D in that order, less those
# the --gtest_filter=-... argument leaves out by name. PLAN holds
# lines "TEST WHAT", WHAT one of fail, crash (every time), crash-once,
# crash-after-once (once the test has passed) and hang. Its lines end as a
# Windows program's do under wine, with CR LF.
cat >"$work/suite" <<'EOF'
#!/usr/bin/env bash
filter="${!#}"
say() { printf '%s\r\n' "$*"; }
filter=":${filter#--gtest_filter=-}:"
left_out() { [[ "$filter" == *":$1:"* ]]; }
status=0
for suite in First Second Third; do
  tests=()
  for name in First.A First.B Second.C/0 Second.E Third.D; do
    [[ "$name" == "$suite".* ]] && ! left_out "$name" && tests+=("$name")
  done
  [ ${#tests[@]} -eq 0 ] && continue
  say "[----------] ${#tests[@]} tests from $suite"
  for name in "${tests[@]}"; do
    say "[ RUN      ] $name"
    echo "$name" >>"$STATE/ran"
    what="$(grep -F "$name " "$STATE/plan" | cut -d' ' -f2)"
    where=""
    [[ "$name" == */* ]] && where=", where GetParam() = 0"
    case "$what" in
      fail) say "[  FAILED  ] $name$where (0 ms)"; status=1; continue ;;
      crash) kill -SEGV $$ ;;
      crash-once) [ -e "$STATE/crashed" ] || { touch "$STATE/crashed"; kill -SEGV $$; } ;;
      hang) exec sleep 1000 ;;
    esac
    say "[       OK ] $name$where (0 ms)"
    if [ "$what" = crash-after-once ] && [ ! -e "$STATE/crashed" ]; then
      touch "$STATE/crashed"
      kill -SEGV $$
    fi
  done
  say "[----------] ${#tests[@]} tests from $suite (0 ms total)"
done
exit $status
EOF
chmod +x "$work/suite"

# try NAME PLAN EXPECTED_STATUS EXPECTED_RUNS [TEXT THE OUTPUT HOLDS]
try() {
  local name="$1" plan="$2" expected="$3" runs="$4" holds="${5:-}"
  local state="$work/$name"
  mkdir -p "$state"
  printf '%s' "$plan" >"$state/plan"
  : >"$state/ran"
  STATE="$state" bash "$runner" "$state/log" 5 "$work/suite" "--gtest_filter=-Nothing.Else" >"$state/out" 2>&1
  local status=$?
  local ran
  ran="$(paste -sd' ' "$state/ran")"
  if [ "$status" -ne "$expected" ] || [ "$ran" != "$runs" ] || { [ -n "$holds" ] && ! grep -qF -- "$holds" "$state/out"; }; then
    echo "FAILED: $name: status $status (expected $expected), ran '$ran' (expected '$runs')," \
      "output should hold '$holds':"
    sed 's/^/    /' "$state/out"
    problems=$((problems + 1))
  fi
}

all="First.A First.B Second.C/0 Second.E Third.D"
try all-pass "" 0 "$all"
try a-failure-is-final "First.B fail
" 1 "$all"
try a-crash-goes-on-from-the-test "First.B crash-once
" 0 "First.A First.B First.B Second.C/0 Second.E Third.D" "in First.B, attempt 1"
try a-crash-between-tests-names-none "First.B crash-after-once
" 0 "$all" "after 5 s), attempt 1"
try a-crash-after-a-failure-is-still-a-failure "Second.C/0 fail
Second.E crash-once
" 1 "First.A First.B Second.C/0 Second.E Second.E Third.D"
try a-test-that-crashes-twice-fails "First.B crash
" 1 "First.A First.B First.B" "First.B ended its process without a verdict twice in a row"
try a-hang-goes-on-from-the-test "Third.D hang
" 1 "$all Third.D" "in Third.D, attempt 2"

if [ "$problems" -ne 0 ]; then
  echo "$problems case(s) of the emulated suite's runner failed"
  exit 1
fi
echo "the emulated suite's runner: every case held"
