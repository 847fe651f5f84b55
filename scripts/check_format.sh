#!/usr/bin/env bash
# Checks that the C and C++ sources of the product, its hosts, tests, fuzz targets and
# benchmarks are formatted as .clang-format says, with Debian 12's clang-format 14 (another
# version formats some constructs differently). Lists the files that differ and exits 1 if
# any does; changes nothing.
#
#   bash scripts/check_format.sh            # every file
#   bash scripts/check_format.sh FILE...    # just these
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format-14}
command -v "$clang_format" >/dev/null ||
  { echo "check_format.sh: $clang_format is missing (apt-get install clang-format-14)" >&2; exit 2; }

if (($# > 0)); then
  files=("$@")
else
  # The project's own files, tracked or new, not what .gitignore leaves out (build folders).
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
    '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' '*.hxx' | sort -u)
fi
((${#files[@]} > 0)) || { echo "check_format.sh: no C or C++ files found" >&2; exit 2; }

differ=()
for file in "${files[@]}"; do
  [[ $# == 0 && ! -e $file ]] && continue  # deleted but not yet committed
  if ! "$clang_format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
    # Tell a file that differs from one clang-format cannot read.
    "$clang_format" --style=file "$file" >/dev/null || { echo "check_format.sh: $clang_format failed on $file" >&2; exit 2; }
    differ+=("$file")
  fi
done

if ((${#differ[@]} > 0)); then
  printf '%s\n' "${differ[@]}"
  echo "check_format.sh: ${#differ[@]} of ${#files[@]} files differ from .clang-format" \
    "(apply with: $clang_format -i --style=file FILE...)" >&2
  exit 1
fi
echo "check_format.sh: all ${#files[@]} files are formatted"
