#!/usr/bin/env bash
# The layering checker finds exactly the includes planted in fixture/, then checks the tree.
# Usage: check_layering_test.sh SOURCE_ROOT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=${1:-$here/../..}
if found=$(python3 "$here/check_layering.py" "$here/fixture"); then
  echo "layering: the checker passed the planted bad includes" >&2
  exit 1
fi
if ! diff <(cat "$here/fixture/expected.txt") <(printf '%s\n' "$found"); then
  echo "layering: the checker's findings on the fixture differ from fixture/expected.txt" >&2
  exit 1
fi
python3 "$here/check_layering.py" "$root"
