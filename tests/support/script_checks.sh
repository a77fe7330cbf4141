# What the end-to-end scripts share: one line per check and a count of failures. Sourced.
failures=0

check() { # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok   - $what"; else echo "FAIL - $what"; failures=$((failures + 1)); fi
}

quietly() { # runs a command, showing its output only when it fails
  local log
  log=$("$@" 2>&1) || { echo "$log" | tail -n 40; return 1; }
}

finish() { # prints the count and exits non-zero on any failure
  echo "$failures failure(s)"
  [ "$failures" -eq 0 ]
}
