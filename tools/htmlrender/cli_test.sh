#!/bin/sh
# The command line of htmlrender: --help, bad arguments and bad input files give their
# documented outcome, never a crash.
#   cli_test.sh HTMLRENDER
# Exit 77 (skipped) when the program was not built.
. "$(dirname "$0")/../cli_expect.sh" "$1"

printf 'a<b>b</b>' >"$dir/good.html"
printf 'caf\351' >"$dir/latin1.html"
printf 'x' >"$dir/locked.html"
i=0
while [ $i -lt 200 ]; do printf 'a long line of text that is drawn many times<br>'; i=$((i + 1)); done \
  >"$dir/tall.html"
chmod 000 "$dir/locked.html"
mkdir "$dir/folder"

expect help 0 out '^usage: htmlrender' -- --help
expect short-help 0 out '^usage: htmlrender' -- -h
expect unknown-option 2 err 'unknown option --bogus' -- --bogus
expect missing-value 2 err '--width needs' -- --width
expect bad-width 2 err '--width needs' -- --width x
expect two-files 2 err 'only one FILE' -- a b
expect folder 2 err "cannot read $dir/folder: Is a directory" -- "$dir/folder"
expect missing-file 2 err "cannot read $dir/none.html: No such file" -- "$dir/none.html"
if [ "$(id -u)" -ne 0 ]; then
  expect unreadable-file 2 err "cannot read $dir/locked.html: Permission denied" -- "$dir/locked.html"
fi
# Opens, then fails to read (offset 0 of a process's memory is not mapped).
expect read-error 2 err "cannot read /proc/self/mem: Input/output error" -- /proc/self/mem
expect not-utf8 2 err "latin1.html is not UTF-8 text" -- "$dir/latin1.html"
stdin_file=$dir/latin1.html
expect not-utf8-stdin 2 err "standard input is not UTF-8 text" --
stdin_file=$dir/folder
expect folder-stdin 2 err "cannot read standard input: Is a directory" --
stdin_file=/dev/null
expect unwritable-png 2 err "cannot write $dir/folder" -- --png "$dir/folder" "$dir/good.html"
expect too-large 2 err "tall.html is too large to draw" -- --png "$dir/big.png" \
  --line-spacing 30000 "$dir/tall.html"
# The good cases still work.
expect text 0 out '"ab"' -- --text "$dir/good.html"
stdin_file=$dir/good.html
expect png-from-stdin 0 out '' -- --png "$dir/good.png"
[ -s "$dir/good.png" ] || { echo "FAIL png-from-stdin: no picture"; failures=$((failures + 1)); }

finish
