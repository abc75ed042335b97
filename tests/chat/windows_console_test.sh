#!/usr/bin/env bash
# talorvex-chat.exe on a Windows console (wine's, in a terminal driven by
# tmux), typed at as a person would: started from a folder named outside
# ASCII without --module (the DLL beside it), a trace file and a name outside
# ASCII, a line sent with Enter and Ctrl-C in one burst, Ctrl-C at the
# prompt and twice during /stats, then /quit; then the trace shown on the
# console itself, Ctrl-C during a scripted /stats, and a failed read of the
# console (its screen given as the input), and the transcript in a file
# while the console is typed at; a coloured reply that fills a console's
# rows to their edge; the suite's test of the console's keys, on this
# console; a Unix reader of the output that leaves after one line. Then, as a person
# trying another build would: --module naming a DLL in the current folder
# while another lies beside the program, and the DLL of the other download
# beside the program. Waits for what the screen shows, never for a fixed
# time.
#   windows_console_test.sh RUN-IN-WINE LOADER PREFIX PROGRAM DECOY-DLL TESTS
set -euo pipefail
run_in_wine=("$1" "$2" "$3")
program="$4"
decoy="$5"
tests="$6"
work="$(mktemp -d)"
socket="talorvex-console-$$"
tmux_() { tmux -L "$socket" "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $1"
  echo "--- the screen:"
  tmux_ capture-pane -p -t chat -S -200 2>/dev/null || true
  exit 1
}

screen() { tmux_ capture-pane -p -t chat -S -200 -J; }

# Runs a command until it succeeds, for a minute, or as long as
# TALORVEX_WAIT_SECONDS says (wine under emulation takes minutes to start).
keep_trying() {
  for _ in $(seq 1 $((${TALORVEX_WAIT_SECONDS:-60} * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

shows() { [ "$(screen | grep -cF -- "$1")" -ge "$2" ]; }

# Waits until the screen shows text (a fixed string) at least count times.
wait_for() {
  keep_trying shows "$1" "${2:-1}" || fail "the screen never showed \"$1\" (${2:-1} times)"
}

last_line_is() { [ "$(screen | grep -v '^$' | tail -1)" = "$1" ]; }

# Starts a program under wine on a fresh screen, with the arguments given,
# in the work folder or the folder $in names, $columns wide (120 unless
# set); fed through a pipe with the text of $feed when it is set, as a
# script would feed it. Its exit status ends up on the screen once it has
# ended.
start_session() {
  local command
  command="LANG=C.UTF-8 $(printf '%q ' "${run_in_wine[@]}" "$@")"
  if [ -n "${feed:-}" ]; then
    printf '%s' "$feed" >"$work/feed"
    command="cat $(printf '%q' "$work/feed") | $command"
  fi
  if [ -n "${out:-}" ]; then
    command="$command >$(printf '%q' "$out")"
  fi
  if [ -n "${err:-}" ]; then
    command="$command 2>$(printf '%q' "$err")"
  fi
  # The new session is made before the last one ends: tmux's server exits
  # once it has no session, and a command that reaches it as it exits is
  # lost ("server exited unexpectedly").
  tmux_ -f /dev/null new-session -d -s next -x "${columns:-120}" -y 50 \
    "cd $(printf '%q' "${in:-$work}") && $command; echo \"exit status \$?\"; sleep 600"
  tmux_ kill-session -t =chat 2>/dev/null || true
  tmux_ rename-session -t =next chat
}

# The program and its DLL in a folder named in two scripts, as a user's
# download folder may be: the DLL is found beside the program.
folder="$work/dés 你好"
mkdir -p "$folder"
cp "$program" "$(dirname "$program")/talorvex.dll" "$folder/"
program="$folder/$(basename "$program")"
trace_name="trâce ñ 你好.txt"
# (Errors to a file: the prompt is the console's all the same.)
err="$work/errors.txt" start_session "$program" --trace "$trace_name"

# (The screen is read without the spaces that end its lines.)
prompt="[channel] you>"
wait_for "-- connected as \"you\""
wait_for "$prompt"
tmux_ send-keys -t chat -l '/nick José'
tmux_ send-keys -t chat Enter
wait_for "-- you are now sending as José (a new client, id 2)"
wait_for "[channel] José>"
tmux_ send-keys -t chat -l '(1d6) ¡olé! 你好'
tmux_ send-keys -t chat Enter
wait_for "[channel] you (via Talorvex): "
wait_for "[channel] José>" 2
# The console has shown the typed line: the transcript does not repeat it.
if shows "[channel] José: (1d6)" 1; then
  fail "the transcript repeated the line the console showed as typed"
fi
# Each line written reaches the console once, not also through the stream.
if shows "-- connected as \"you\"" 2; then
  fail "the console showed a line twice"
fi

# Wine delivers a console's Ctrl-C by starting a thread in the program; in
# 32-bit wine under qemu-i386 that thread loses the wine server and the
# program crashes, whatever it does with the key. There (TALORVEX_NO_CTRL_C
# set) the keys below go untried; the 64-bit run tries them.
if [ -n "${TALORVEX_NO_CTRL_C:-}" ]; then
  echo "!!! NOT TRIED UNDER EMULATION: Ctrl-C and /stats on the console (wine's Ctrl-C thread fails under qemu-i386)"
else
# A line ended by Enter is sent though Ctrl-C follows at once. (Ctrl-C goes
# in a write of its own: wine leaves the terminal beneath it with ISIG on and
# NOFLSH off, so a Ctrl-C in the same write as the line makes the kernel
# throw the unread line away before wine reads it.)
tmux_ send-keys -t chat '(1d3) try' Enter
tmux_ send-keys -t chat C-c
wait_for "{1D3}"

# Ctrl-C at the prompt drops what was typed; the next line stands alone.
tmux_ send-keys -t chat -l '(1d8)'
wait_for "[channel] José> (1d8)"
tmux_ send-keys -t chat C-c
wait_for "^C"
tmux_ send-keys -t chat -l '(1d4)'
tmux_ send-keys -t chat Enter
wait_for "{1D4}"

# Ctrl-C stops /stats with what was rolled, as often as it is pressed.
for run in 1 2; do
  tmux_ send-keys -t chat -l '/stats (3d6) 10000000'
  tmux_ send-keys -t chat Enter
  # (Each progress line is cleared when its run stops.)
  wait_for "-- rolling (3d6): "
  tmux_ send-keys -t chat C-c
  wait_for "-- /stats stopped by Ctrl-C after " "$run"
  wait_for "Verdict: " "$run"
done
# The bars are drawn to the console's width: each row of totals ends one
# column short of the console's 120, where no row wraps.
rows="$(screen | grep -E '^ +[0-9]+ #.* fair ')" || fail "no row of totals on the screen"
widths="$(awk '{ print length($0) }' <<<"$rows" | sort -u)"
[ "$widths" = 119 ] || fail "rows of totals $(echo $widths) columns wide on a console of 120"
fi

tmux_ send-keys -t chat -l '/quit'
tmux_ send-keys -t chat Enter
wait_for "exit status 0"

trace="$work/$trace_name"
[ -f "$trace" ] || fail "no trace file named $trace_name in $(ls "$work")"
grep -qF "PLUGIN: onTextMessageEvent 1 2 2 José (1d6) ¡olé! 你好 0" "$trace" ||
  fail "the trace lacks the message as typed: $(grep -a onTextMessageEvent "$trace" | head -3)"
if [ -z "${TALORVEX_NO_CTRL_C:-}" ]; then
  grep -qF "(1d4)" "$trace" || fail "(1d4) was not sent"
  if grep -qF "(1d8)" "$trace"; then
    fail "the line dropped by Ctrl-C was sent: $(grep -aF '(1d8)' "$trace")"
  fi
  grep -qF "(1d3) try" "$trace" || fail "the line sent with Ctrl-C right after it was lost"
fi

# The trace asked for on the console itself (`--trace CON`, opened for
# writing only) is shown as text: characters outside ASCII as themselves,
# a control character typed into a message in caret notation. The thread
# that shows it does not get going in 32-bit wine under qemu-i386 (seen
# stuck after the greeting for minutes); there it goes untried.
if [ -n "${TALORVEX_NO_CTRL_C:-}" ]; then
  echo "!!! NOT TRIED UNDER EMULATION: the trace shown on the console (--trace CON)"
else
start_session "$program" --trace CON
wait_for "[channel] you>"
tmux_ send-keys -t chat -l '(1d6) ¡olé! 你好'
tmux_ send-keys -t chat C-g
tmux_ send-keys -t chat -l 'x'
tmux_ send-keys -t chat Enter
wait_for "PLUGIN: onTextMessageEvent 1 2 1 you (1d6) ¡olé! 你好^Gx 0"
# All of a message's trace, a line for each of 1000 dice here, is shown
# before the prompt is drawn again.
tmux_ send-keys -t chat -l '(1000d6)'
tmux_ send-keys -t chat Enter
wait_for "{1000D6}"
keep_trying last_line_is "[channel] you>" || fail "the prompt came before the end of the trace"
tmux_ send-keys -t chat -l '/quit'
tmux_ send-keys -t chat Enter
wait_for "exit status 0"
fi

if [ -z "${TALORVEX_NO_CTRL_C:-}" ]; then
# Fed by a script and shown on the console: Ctrl-C stops /stats with what
# was rolled, and the host goes on with the script to its end. (The script's
# /stats starts as the greeting is shown, long before a key can follow.)
feed=$'/stats (3d6) 10000000\n(1d1)\n' start_session "$program" --raw
wait_for "This is your private dice rolling area."
tmux_ send-keys -t chat C-c
wait_for "-- /stats stopped by Ctrl-C after "
wait_for "{1D1}"
wait_for "exit status 0"
fi

# The transcript in a file while a person types on the console: the prompt
# stays on the console, and the file gets the transcript, typed lines
# included.
log="$work/transcript.txt"
out="$log" start_session "$program" --raw
wait_for "[channel] you>"
tmux_ send-keys -t chat -l '(1d1)'
tmux_ send-keys -t chat Enter
wait_for "[channel] you>" 2
tmux_ send-keys -t chat -l '/quit'
tmux_ send-keys -t chat Enter
wait_for "exit status 0"
grep -qF "[channel] you: (1d1)" "$log" || fail "the transcript file lacks the typed line: $(cat "$log")"
grep -qF "[B]{1D1}[/B]" "$log" || fail "the transcript file lacks the answer: $(cat "$log")"
if grep -qF "you>" "$log"; then
  fail "a prompt went into the transcript file: $(cat "$log")"
fi

# A reply in bold and colour fills each row of a console 100 columns wide to
# its edge, as the same reply without colour does. (Wine's console counts
# the characters of a terminal code as columns, and broke such a reply well
# before the edge.) One-sided dice make the reply known: its first row ends
# at the edge with "1,", and the next row goes on with " 1, 1, ".
columns=100 start_session "$program"
wait_for "[channel] you>"
tmux_ send-keys -t chat -l '(100d1)'
tmux_ send-keys -t chat Enter
wait_for "{100D1}"
wait_for "[channel] you>" 2
reply="[channel] you (via Talorvex): {100D1} = [$(printf '1, %.0s' $(seq 99))1] = 100"
# The rows as the console shows them, not joined where they wrap.
rows="$(tmux_ capture-pane -p -t chat)"
first="$(grep -nF -- "${reply:0:41}" <<<"$rows")" || fail "no row begins the reply"
[ "${first#*:}" = "${reply:0:100}" ] || fail "the reply's first row is not the reply's first 100 columns"
next="$(sed -n "$((${first%%:*} + 1))p" <<<"$rows")"
[ "$next" = "$(sed 's/ *$//' <<<"${reply:100:100}")" ] || fail "the reply's second row does not go on where the first ended"
# (In colour: the row as tmux keeps it holds the codes of the colours.)
tmux_ capture-pane -p -e -t chat | grep -F -- "{100D1}" | grep -q $'\e\[[0-9;]*[1-9][0-9;]*m' ||
  fail "the reply was not shown in colour"
tmux_ send-keys -t chat -l '/quit'
tmux_ send-keys -t chat Enter
wait_for "exit status 0"

# A console read that fails (the input here is the console's screen, which
# holds no keys to read) ends the session with the system's reason, not in
# silence as at the end of input, and not with some other error's words.
in="$folder" start_session cmd /c "$(basename "$program") < CONOUT\$"
wait_for "exit status"
shows "talorvex-chat: cannot read the console: " 1 || fail "a failed read of the console ended the session in silence"
shows "talorvex-chat: cannot read the console: Invalid handle." 1 ||
  fail "a failed read of the console was not told by the read's own error (an invalid handle)"

# The keys waiting in the console, looked at, taken and put back as the
# reader does after a Ctrl-C, a line longer than one read of the reader, and
# the console's screen as the chat sets it up, measures it and colours it:
# only a console of a terminal takes the keys the test writes into it and
# has a screen, so the suite's own run leaves these tests untried.
start_session "$tests" --gtest_color=no --gtest_filter='ConsoleKeysTest.*:ConsoleLineTest.*:ConsoleScreenTest.*'
wait_for "exit status"
# Every test run, none left out: a count of them here would go stale with
# the next one added, so the screen is read for any failed or skipped.
{ shows "[  PASSED  ] " 1 && ! shows "[  FAILED  ]" 1 && ! shows "[  SKIPPED ]" 1; } ||
  fail "the console's keys, lines, screen or colours went other than the chat expects"

# A reader of the Unix system beneath wine that leaves after the first line
# (`| head -1`): the pipe is the Unix system's, whose failed write wine
# reports otherwise than a Windows pipe's. The host ends quietly with 141 all
# the same, as it does on Windows. (The replies that follow are more than
# the pipe holds: the host is still writing when the reader has gone.)
set +o pipefail
printf '(3d6+4)\n(1d6)\n/stats (3d6) 1000\n(1000d1)\n(1000d1)\n(1000d1)\n(1000d1)\n' |
  "${run_in_wine[@]}" "$program" 2>"$work/gone-reader.txt" | head -1 >/dev/null
status="${PIPESTATUS[1]}"
set -o pipefail
[ "$status" = 141 ] || fail "a reader that left after one line ended the host with $status: $(cat "$work/gone-reader.txt")"
[ ! -s "$work/gone-reader.txt" ] || fail "a reader that left after one line made the host say: $(cat "$work/gone-reader.txt")"

# --module loads the file named, in the current folder, not the DLL beside
# the program: the one there (a module without the plug-in's functions)
# says so.
elsewhere="$work/another build"
mkdir -p "$elsewhere"
cp "$decoy" "$elsewhere/talorvex.dll"
for name in talorvex.dll '.\talorvex.dll'; do
  said="$(cd "$elsewhere" && "${run_in_wine[@]}" "$program" --module "$name" </dev/null 2>&1 || true)"
  grep -qF "does not export ts3plugin_name" <<<"$said" || fail "--module $name loaded another file: $said"
done

# The DLL of the other download beside the program (the program's own DLL
# with the other processor in its header, which is what tells them apart):
# the message names the download to take.
wrong="$work/wrong download"
mkdir -p "$wrong"
cp "$program" "$(dirname "$program")/talorvex.dll" "$wrong/"
machine_at() { echo $(($(od -An -tu4 -j60 -N4 "$1") + 4)); }
if [ "$(od -An -tx2 -j"$(machine_at "$program")" -N2 "$program" | tr -d ' ')" = 8664 ]; then
  other='\x4c\x01' download="x64"
else
  other='\x64\x86' download="x86"
fi
printf "$other" | dd of="$wrong/talorvex.dll" bs=1 seek="$(machine_at "$wrong/talorvex.dll")" conv=notrunc status=none
said="$("${run_in_wine[@]}" "$wrong/$(basename "$program")" </dev/null 2>&1 || true)"
grep -qF "use talorvex.dll from the $download download" <<<"$said" ||
  fail "the DLL of the other download was not named as such: $said"
echo "$said" >&2
screen | grep -v "^ *[0-9]\+ " >&2
echo "The console session went as typed."
