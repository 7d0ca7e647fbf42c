# Shared by the tools' command-line tests (sourced, not run):
#   . cli_expect.sh BINARY   then   expect NAME CODE STREAM PATTERN -- ARGS...
# expect runs BINARY with ARGS (standard input from $stdin_file, /dev/null unless set),
# checks the exit code and that STREAM (out or err) matches the grep PATTERN (none when
# empty). The usage text goes to standard output only on success and to standard error
# only on failure. finish ends the test with the count of failures.
# Exits 77 (skipped) when the program was not built.
bin=$1
[ -x "$bin" ] || exit 77
dir=$(mktemp -d)
trap 'chmod -R u+rwx "$dir"; rm -rf "$dir"' EXIT
failures=0
stdin_file=/dev/null

expect() {
  name=$1 code=$2 stream=$3 pattern=$4
  shift 5
  "$bin" "$@" <"$stdin_file" >"$dir/out" 2>"$dir/err"
  rc=$?
  ok=1
  [ "$rc" -eq "$code" ] || ok=0
  [ -z "$pattern" ] || grep -q -- "$pattern" "$dir/$stream" || ok=0
  if [ "$code" -ne 0 ] && grep -q 'usage:' "$dir/out"; then ok=0; fi
  if [ "$code" -eq 0 ] && grep -q 'usage:' "$dir/err"; then ok=0; fi
  if [ $ok -eq 0 ]; then
    echo "FAIL $name: exit $rc (expected $code); stdout:"
    cat "$dir/out"
    echo "stderr:"
    cat "$dir/err"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

finish() {
  [ $failures -eq 0 ] || {
    echo "$failures failed"
    exit 1
  }
  echo "all passed"
  exit 0
}
