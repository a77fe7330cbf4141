#!/usr/bin/env bash
# The library folder alone (add_subdirectory(<repository>/tarvik)), as earlier instructions told
# users to add it: another project must configure, build and run with it, static and shared,
# and the library must keep the version of tvk_version.h whatever the project's own version is.
# Runs inside the test session. Argument: the win64 build folder. Environment (set by CTest):
# TARVIK_SOURCE_DIR, TARVIK_TOOLCHAIN_FILE.
set -uo pipefail
build=$(cd "$1" && pwd)
source_dir=${TARVIK_SOURCE_DIR:?}
toolchain=${TARVIK_TOOLCHAIN_FILE:?}
WINE=${WINE:-/usr/lib/wine/wine64}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
work="$build/tests/work/library_folder"
mkdir -p "$work"
# shellcheck source=support/script_checks.sh
source "$source_dir/tests/support/script_checks.sh"

# configure BUILD_DIR [CMAKE ARGS...]: the consumer project with the library folder in it.
configure() {
  local dir=$1; shift
  rm -rf "$dir"
  cmake -S "$source_dir/tests/consumer" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DTARVIK_CONSUMER_USE=library-folder \
    -DTARVIK_SOURCE_DIR="$source_dir" "$@"
}

build_and_run() { # build_and_run BUILD_DIR
  quietly cmake --build "$1" --parallel 2 && "$WINE" "$1/consumer.exe" | tr -d '\r'
}

version=$(sed -n 's/^#define TARVIK_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' \
            "$source_dir/tarvik/include/tarvik/tvk_version.h")
read -r major minor _ <<<"$(echo $version)"

echo "# static, in a project without a version of its own"
static="$work/static"
check "configures" quietly configure "$static"
targets=$(cmake --build "$static" --target help 2>/dev/null)
extra=$(grep -E '^\.\.\. [A-Za-z0-9_]+$' <<<"$targets" | grep -vxE '\.\.\. (all|clean|depend|edit_cache|rebuild_cache|consumer|tarvik|install.*|list_install_components)')
check "adds the library target and nothing else${extra:+: $extra}" \
  bash -c "grep -qx '\.\.\. tarvik' <<<'$targets' && test -z '$extra'"
check "installs nothing unless asked" bash -c "! grep -q '^\.\.\. install' <<<'$targets'"
check "builds, links and runs" build_and_run "$static"

echo "# shared, in a project with version 7.3"
shared="$work/shared"
check "configures" quietly configure "$shared" -DBUILD_SHARED_LIBS=ON \
  -DTARVIK_CONSUMER_PROJECT_VERSION=7.3 -DTARVIK_CONSUMER_EXPECTS_DLL=ON
check "builds tarvik.dll, links and runs" build_and_run "$shared"
image_version=$("$objdump" -p "$shared/tarvik/tarvik.dll" 2>/dev/null |
                  awk '/MajorImageVersion/ {a = $2} /MinorImageVersion/ {b = $2} END {print a "." b}')
check "tarvik.dll carries the version of tvk_version.h ($major.$minor), not the project's: $image_version" \
  test "$image_version" = "$major.$minor"

finish
