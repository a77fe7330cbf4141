#!/usr/bin/env bash
# The public headers are the user's manual: Doxygen runs over tarvik/include with every
# undocumented declaration, parameter or return value reported, and any warning fails the test.
# Doxygen does not warn about an undocumented namespace, so each namespace's page is checked for
# its description too. Argument: the build folder (the reference goes to <build>/api_docs).
set -uo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
out="$build/api_docs"
failures=0

if ! command -v doxygen >/dev/null; then
  echo "FAIL - doxygen is not installed (scripts/setup installs it)"
  exit 1
fi

if ! "$root/scripts/docs" "$out" >/dev/null 2>&1; then
  echo "FAIL - Doxygen did not run"
  exit 1
fi

log="$out/warnings.log"
if [ -s "$log" ]; then
  echo "FAIL - Doxygen warnings ($(grep -c 'warning:' "$log")):"
  sed 's/^/       /' "$log"
  failures=$((failures + 1))
else
  echo "ok   - no Doxygen warning over the public headers"
fi

# Doxygen names a namespace's page after it, with each underscore doubled.
namespaces=$(sed -n 's/^namespace \([A-Za-z_][A-Za-z0-9_]*\) {.*/\1/p' "$root"/tarvik/include/tarvik/*.h | sort -u)
for ns in $namespaces; do
  page="$out/html/namespace${ns//_/__}.html"
  if [ -f "$page" ] && grep -q 'Detailed Description' "$page"; then
    echo "ok   - namespace $ns is documented"
  else
    echo "FAIL - namespace $ns has no documentation comment"
    failures=$((failures + 1))
  fi
done

echo "reference: $out/html/index.html"
[ "$failures" -eq 0 ]
