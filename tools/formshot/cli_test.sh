#!/bin/sh
# The command line of formshot: --help, bad arguments and bad layout or output files give
# their documented outcome.
#   cli_test.sh FORMSHOT
# Exit 77 (skipped) when the program was not built.
. "$(dirname "$0")/../cli_expect.sh" "$1"

cat >"$dir/form.txt" <<'LAYOUT'
object Small: TForm
  ClientWidth = 40
  ClientHeight = 30
  Color = clWhite
end
LAYOUT
printf 'not a layout\n' >"$dir/bad.txt"
mkdir "$dir/folder"

expect help 0 out '^usage: formshot' -- --help
expect short-help 0 out '^usage: formshot' -- -h
expect help-after-files 0 out '^usage: formshot' -- a.txt b.png --help
expect no-arguments 2 err 'a layout file and an output file are needed' --
expect bad-step 2 err "unknown argument '--bogus'" -- "$dir/form.txt" "$dir/o.png" --bogus 1
# "-h" typed as text is a step, not a request for help.
expect typed-dash-h 2 err "cannot read '$dir/none.txt'" -- "$dir/none.txt" "$dir/o.png" --type -h
expect missing-layout 2 err "cannot read '$dir/none.txt': No such file" -- "$dir/none.txt" "$dir/o.png"
expect folder-layout 2 err "cannot read '$dir/folder': Is a directory" -- "$dir/folder" "$dir/o.png"
expect bad-layout 2 err "bad.txt: line 1" -- "$dir/bad.txt" "$dir/o.png"
expect unknown-focus 2 err "no windowed control named 'Nobody'" -- "$dir/form.txt" "$dir/o.png" \
  --focus Nobody
expect unwritable-png 2 err "cannot write '$dir/folder'" -- "$dir/form.txt" "$dir/folder"
expect good 0 out '' -- "$dir/form.txt" "$dir/o.png" --ticks 1
[ -s "$dir/o.png" ] || {
  echo "FAIL good: no picture"
  failures=$((failures + 1))
}
finish
