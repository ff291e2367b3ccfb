#!/usr/bin/env bash
# Compiles the sources with compiler-specific code (vector extensions, target
# attributes, x86 builtins) with clang as well, since the fuzz build uses
# clang (scripts/fuzz.sh). Compiled, not linked: code generation is where
# clang checks a builtin's target; a few seconds per file. With the project's
# warnings, as errors: clang warns of some things GCC lets pass (a member
# function that overrides without "override" beside ones that say it, a
# lambda capture that is not used).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
pattern='__builtin_ia32|__builtin_shuffle|__attribute__\(\(target|vector_size'
# Sources with such code, and sources that include a header with it.
mapfile -t headers < <(grep -rlE "$pattern" --include='*.h' lib gui app | sed 's|^lib/||')
mapfile -t files < <({
  grep -rlE "$pattern" --include='*.cpp' lib gui app
  for h in "${headers[@]}"; do grep -rlF "#include \"$h\"" --include='*.cpp' lib gui app; done
} | sort -u)
[ ${#files[@]} -eq 0 ] && exit 0
# shellcheck disable=SC2046
flags=(-std=c++17 -fPIC -O1 -ffp-contract=off -Wno-psabi -Wall -Wextra -Wno-unused-parameter -Werror -I"$root/lib" $(pkg-config --cflags Qt5Core Qt5Gui))
failed=0
for f in "${files[@]}"; do
  if ! clang++ "${flags[@]}" -c "$f" -o /dev/null; then
    echo "clang: $f does not build" >&2
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "clang builds ${#files[@]} files with compiler-specific code: ${files[*]}"
exit $failed
