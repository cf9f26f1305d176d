#!/usr/bin/env bash
# The house style (.clang-format) over every C++ file of the tree.
#
#   scripts/style.sh           reformat the files that have drifted from the style
#   scripts/style.sh --check   change nothing: fail, naming the files and lines, when one
#                              has drifted (ctest runs this)
#
# The list comes from git (committed files and new ones not ignored), so build folders are
# left alone; outside a git checkout (a source tarball) it is every C++ file under the folders.
set -euo pipefail
cd "$(dirname "$0")/.."

folders=(src sim tests bench fuzz packaging)
pattern='\.(cpp|h|hpp|cc|cxx|c)$'

clang_format=$(command -v clang-format || true)
if [ -z "$clang_format" ]; then
  echo "clang-format not found: apt-get install clang-format" >&2
  exit 1
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- "${folders[@]}" | grep -E "$pattern" |
    while read -r f; do [ -f "$f" ] && echo "$f"; done)
else
  mapfile -t files < <(find "${folders[@]}" -type f 2>/dev/null | grep -E "$pattern" | sort)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "No C++ files found: is this the source tree?" >&2
  exit 1
fi

if [ "${1:-}" = --check ]; then
  if "$clang_format" --dry-run --Werror "${files[@]}"; then
    echo "${#files[@]} files in the house style."
  else
    echo "Files out of the house style (run scripts/style.sh):" >&2
    exit 1
  fi
  exit
fi

"$clang_format" -i "${files[@]}"
git diff --stat -- "${folders[@]}" 2>/dev/null || true
