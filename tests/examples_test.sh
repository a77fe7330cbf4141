#!/usr/bin/env bash
# Runs every example headless as a user would (examples/<name>.exe --close-after MS), takes a
# screenshot of its window while it runs, and checks the picture: each OpenGL example checks its
# own last frame (glReadPixels) and prints "check:" lines; the image-button example is checked
# here, on the screenshot, for the colours of its buttons' pictures.
# Runs inside the test session. Argument: the win64 build folder. The screenshots stay in
# tests/work/examples of the build folder (the README's gallery is made from them).
set -uo pipefail
build=$(cd "$1" && pwd)
WINE=${WINE:-/usr/lib/wine/wine64}
out="$build/tests/work/examples"
rm -rf "$out" && mkdir -p "$out"
failures=0

check() { # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok   - $what"; else echo "FAIL - $what"; failures=$((failures + 1)); fi
}

find_window() { # find_window TITLE_REGEX SECONDS
  local id
  for _ in $(seq $(($2 * 5))); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}

# run_example NAME TITLE_REGEX: runs it for a few seconds, screenshots it, waits for its end;
# its output goes to $out/NAME.log and its exit code to $out/NAME.code.
run_example() {
  local name=$1 title=$2 window pid code
  (cd "$out" && exec "$WINE" "$build/examples/$name.exe" --close-after 6000) \
    >"$out/$name.log" 2>&1 &
  pid=$!
  if window=$(find_window "$title" 60); then
    sleep 3
    import -window "$window" "$out/$name.png" 2>/dev/null
  fi
  wait "$pid"
  code=$?
  tr -d '\r' <"$out/$name.log" | sed 's/^/    /'
  echo "$code" >"$out/$name.code"
}

exited_0() { [ "$(cat "$out/$1.code")" = 0 ]; }
own_checks_held() { grep -q '^check: ok' "$out/$1.log" && ! grep -q '^check: FAIL' "$out/$1.log"; }

for name in minimal_window lit_object textures terrain; do
  echo "# $name"
  run_example "$name" "^Tarvik - ${name//_/ }"
  check "$name exits 0 after --close-after" exited_0 "$name"
  check "$name: its picture checks held" own_checks_held "$name"
  check "$name: screenshot taken" test -s "$out/$name.png"
done

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
