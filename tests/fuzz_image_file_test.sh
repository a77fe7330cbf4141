#!/usr/bin/env bash
# Runs the image decoder's fuzz target for about a minute, natively; any crash, sanitizer
# report, leak or time-out fails the test. $1 is the build folder: the corpus and findings stay
# there.
set -euo pipefail
build=${1:?usage: fuzz_image_file_test.sh BUILD_FOLDER}
root=$(cd "$(dirname "$0")/.." && pwd)
exec "$root/scripts/fuzz" 60 "$build/fuzz" image_file
