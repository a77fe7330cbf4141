#!/usr/bin/env bash
# Runs the BMP reader's fuzz target for about a minute, natively; any crash, sanitizer report,
# leak or time-out fails the test. $1 is the build folder: the corpus and findings stay there.
set -euo pipefail
build=${1:?usage: fuzz_bmp_reader_test.sh BUILD_FOLDER}
root=$(cd "$(dirname "$0")/.." && pwd)
exec "$root/scripts/fuzz" 60 "$build/fuzz" bmp_reader
