#!/bin/sh
# The command line of httpget: --help and bad arguments give their documented outcome
# without touching the network.
#   cli_test.sh HTTPGET
# Exit 77 (skipped) when the program was not built.
. "$(dirname "$0")/../cli_expect.sh" "$1"

expect help 0 out '^usage: httpget' -- --help
expect short-help 0 out '^usage: httpget' -- -h
expect help-after-url 0 out '^usage: httpget' -- http://127.0.0.1:9/ --help
expect no-arguments 2 err 'expected URL' --
expect unknown-option 2 err 'unknown option --bogus' -- --bogus http://127.0.0.1:9/
expect missing-value 2 err 'option -u needs a value' -- -u
expect too-many 2 err 'expected URL' -- http://127.0.0.1:9/ a b
expect empty-url 2 err 'empty URL' -- ''
finish
