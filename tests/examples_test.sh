#!/usr/bin/env bash
# Runs every example headless as a user would (examples/<name>.exe --close-after MS), takes a
# screenshot of its window while it runs, and checks the picture: each OpenGL example checks its
# own last frame (glReadPixels) and prints "check:" lines; the buttons of the image-button
# examples are checked here, on a screenshot of the display, for the colours of their pictures,
# and clicked.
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

# What the display shows where the window is (pop-ups over it included), as a PNG file.
screenshot() { # screenshot WINDOW FILE
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9]+$')"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2" 2>/dev/null
}

# run_example NAME TITLE_REGEX [WHILE_RUNNING]: runs it for a few seconds, screenshots it, runs
# the command WHILE_RUNNING (given the window id) if any, waits for its end. Its output goes to
# $out/NAME.log and its exit code to $out/NAME.code.
run_example() {
  local name=$1 title=$2 while_running=${3:-} window pid code
  (cd "$out" && exec "$WINE" "$build/examples/$name.exe" --close-after 8000) \
    >"$out/$name.log" 2>&1 &
  pid=$!
  if window=$(find_window "$title" 60); then
    sleep 3
    screenshot "$window" "$out/$name.png"
    [ -n "$while_running" ] && $while_running "$window" "$name"
  fi
  wait "$pid"
  code=$?
  tr -d '\r' <"$out/$name.log" | sed 's/^/    /'
  echo "$code" >"$out/$name.code"
}

exited_0() { [ "$(cat "$out/$1.code")" = 0 ]; }
own_checks_held() { grep -q '^check: ok' "$out/$1.log" && ! grep -q '^check: FAIL' "$out/$1.log"; }

for name in minimal_window lit_object textures terrain large_terrain dem_viewer; do
  echo "# $name"
  run_example "$name" "^Tarvik - ${name//_/ }"
  check "$name exits 0 after --close-after" exited_0 "$name"
  check "$name: its picture checks held" own_checks_held "$name"
  check "$name: screenshot taken" test -s "$out/$name.png"
done

# Looks at each button on a screenshot of the whole display (the buttons may be windows of
# their own), where the example said its centre is, for the colour of its normal picture; then
# clicks the first button and reads the title.
check_buttons() {
  local window=$1 name=$2 id x y r g b seen first=""
  import -window root "$out/$name-display.png" 2>/dev/null
  while read -r _ id _ _ _ x y _ r g b; do
    seen=$(convert "$out/$name-display.png" -format "%[pixel:p{$x,$y}]" info: |
             tr -c '0-9,' ' ' | tr ',' ' ' | xargs)
    check "$name: button $id shows its picture (expected $r $g $b, seen $seen)" \
      near "$seen" "$r $g $b"
    [ -z "$first" ] && first="$id $x $y"
  done < <(tr -d '\r' <"$out/$name.log" | grep '^button [0-9]* centre on screen:')
  check "$name: the example reported its buttons" test -n "$first"
  [ -z "$first" ] && return
  read -r id x y <<<"$first"
  xdotool mousemove "$x" "$y" sleep 0.3 mousedown 1 sleep 0.2 mouseup 1
  sleep 1
  check "$name: a click on button $id reaches the program: $(xdotool getwindowname "$window")" \
    bash -c "xdotool getwindowname '$window' | grep -q 'clicked.* $id\$\|clicked $id\b'"
  xdotool mousemove 1000 700 # away, so the button returns to normal
}

near() { # near "R G B" "R G B": each channel within 12
  local a b
  read -ra a <<<"$1"
  read -ra b <<<"$2"
  for i in 0 1 2; do
    [ $((a[i] - b[i])) -le 12 ] && [ $((b[i] - a[i])) -le 12 ] || return 1
  done
}

echo "# image_buttons"
run_example image_buttons "^Tarvik - image buttons" check_buttons
check "image_buttons exits 0 after --close-after" exited_0 image_buttons

echo "# gl_buttons"
run_example gl_buttons "^Tarvik - buttons over OpenGL" check_buttons
check "gl_buttons exits 0 after --close-after" exited_0 gl_buttons
check "gl_buttons: its picture checks held" own_checks_held gl_buttons

# The platform's side of the image-button note in README.md: a red child window over a window
# cleared with GDI and over one cleared with OpenGL, painted by plain Win32 code (gl_child_paint)
# and as the library's image button in the library's OpenGL window (gl_child_button).
disc_colour() { # disc_colour NAME PROGRAM [ARGS...]: the colour at the disc's centre, "R G B"
  local name=$1 x y
  shift
  (cd "$out" && "$WINE" "$@" --close-after 4000) >"$out/$name.log" 2>&1 &
  sleep 3
  import -window root "$out/$name.png" 2>/dev/null
  wait
  read -r _ _ _ _ x y < <(tr -d '\r' <"$out/$name.log")
  convert "$out/$name.png" -format "%[pixel:p{$x,$y}]" info: |
    tr -c '0-9,' ' ' | tr ',' ' ' | xargs
}
echo "# a red child window over GDI and over OpenGL"
gdi=$(disc_colour child-over-gdi "$build/tests/gl_child_paint.exe" gdi)
check "over GDI the child shows what it paints (red): $gdi" near "$gdi" "220 30 30"
for case in "child-over-gl $build/tests/gl_child_paint.exe gl" \
            "button-over-gl $build/tests/gl_child_button.exe"; do
  # shellcheck disable=SC2086  # the case is a name, a program and its arguments
  seen=$(disc_colour $case)
  if near "$seen" "220 30 30"; then
    echo "note - ${case%% *}: the child shows its red picture over OpenGL on this platform"
  else
    echo "note - ${case%% *}: the child keeps its shape but not its picture (seen $seen);" \
         "buttons over OpenGL belong in a pop-up panel, as examples/gl_buttons.cpp does"
  fi
done

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
