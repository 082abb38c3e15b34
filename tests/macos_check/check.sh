#!/usr/bin/env bash
# Compiles every source of the macOS layer (every macos/ folder under src/)
# as Objective-C++ with clang 16 and libc++, syntax only, against GNUstep's
# AppKit and Foundation and the declaration headers in include/ for what
# GNUstep lacks. Warnings are errors: a misspelt selector is only a warning
# to the compiler.
#   tests/macos_check/check.sh SOURCE_ROOT [FILE...]   (no files: the whole layer)
set -uo pipefail
root=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <(find "$root/src" -path '*/macos/*' -type f | sort)
fi
objc_runtime=$(dirname "$(dirname "$(find /usr/lib/gcc -path '*/include/objc/objc.h' | sort | tail -1)")")

flags=(
  -std=c++2b -stdlib=libc++ -fsyntax-only -x objective-c++
  -fobjc-runtime=gcc -fblocks -fobjc-exceptions
  -Wall -Wextra -Werror -Wundeclared-selector -Wobjc-method-access
  -Wno-pragma-once-outside-header
  -I "$here/include" -I "$root/src"
  -isystem /usr/include/GNUstep -idirafter "$objc_runtime"
  -include "$here/include/darwin.h"
)
failed=0
for f in "${files[@]}"; do
  if ! clang++-16 "${flags[@]}" "$f"; then
    echo "macos check: $f does not compile" >&2
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "macos check: ${#files[@]} files compile"
exit $failed
