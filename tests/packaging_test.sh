#!/usr/bin/env bash
# The library as its users take it, each way checked by building tests/consumer and running it
# under Wine: the installed static package with find_package, the installed shared package
# (tarvik.dll) with find_package, both with pkg-config, and the repository root added to another
# project with add_subdirectory (which must build the library and nothing else).
# Runs inside the test session. Argument: the win64 build folder. Environment (set by CTest):
# TARVIK_SOURCE_DIR, TARVIK_TOOLCHAIN_FILE, TARVIK_CXX. Builds are kept in the work folder, so a
# second run only rebuilds what changed.
set -uo pipefail
build=$(cd "$1" && pwd)
source_dir=${TARVIK_SOURCE_DIR:?}
toolchain=${TARVIK_TOOLCHAIN_FILE:?}
cxx=${TARVIK_CXX:?}
WINE=${WINE:-/usr/lib/wine/wine64}
consumer_src="$source_dir/tests/consumer"
work="$build/tests/work/packaging"
mkdir -p "$work"
failures=0

check() { # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok   - $what"; else echo "FAIL - $what"; failures=$((failures + 1)); fi
}

quietly() { # runs a command, showing its output only when it fails
  local log
  log=$("$@" 2>&1) || { echo "$log" | tail -n 40; return 1; }
}

# configure_consumer BUILD_DIR [CMAKE ARGS...]
configure_consumer() {
  local dir=$1; shift
  cmake -S "$consumer_src" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release "$@"
}

# build_and_run BUILD_DIR [CMAKE ARGS...]: configure, build and run the consumer.
build_and_run() {
  local dir=$1; shift
  quietly configure_consumer "$dir" "$@" &&
    quietly cmake --build "$dir" --parallel 2 &&
    "$WINE" "$dir/consumer.exe" | tr -d '\r'
}

# pkg_config PREFIX ARGS...: asks only the installed package, never the build machine's own.
pkg_config() {
  local prefix=$1; shift
  PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" pkg-config "$@"
}

# pkg_config_build PREFIX OUT_DIR [STATIC] [EXTRA FLAGS...]: compiles and links the consumer with
# the flags pkg-config gives and runs it. Against the static library everything is linked in
# (-static); against the DLL (which -static would not link) the program gets tarvik.dll and the
# compiler's thread library DLL beside it.
pkg_config_build() {
  local prefix=$1 out=$2 static=$3; shift 3
  local flags runtime=(-static)
  mkdir -p "$out"
  flags=$(pkg_config "$prefix" --cflags --libs $static tarvik) || return 1
  if [ -f "$prefix/bin/tarvik.dll" ]; then
    runtime=(-static-libgcc -static-libstdc++)
    cp "$prefix/bin/tarvik.dll" "$("$cxx" -print-file-name=libwinpthread-1.dll)" "$out/"
  fi
  # shellcheck disable=SC2086  # pkg-config's answer is a list of words
  quietly "$cxx" -std=c++17 -O1 "$@" "$consumer_src/main.cpp" -o "$out/consumer.exe" $flags \
    "${runtime[@]}" -mwindows || return 1
  "$WINE" "$out/consumer.exe" | tr -d '\r'
}

echo "# the static library, installed from this build"
static="$work/static-prefix"
rm -rf "$static"
check "cmake --install puts the static package in a prefix" \
  quietly cmake --install "$build" --prefix "$static"
for f in include/tarvik/tarvik.h include/tarvik/tvk_version.h include/tarvik/tvk_export.h \
         lib/libtarvik.a lib/cmake/Tarvik/TarvikConfig.cmake \
         lib/cmake/Tarvik/TarvikConfigVersion.cmake lib/cmake/Tarvik/TarvikTargets.cmake \
         lib/pkgconfig/tarvik.pc; do
  check "installed: $f" test -f "$static/$f"
done
check "find_package(Tarvik 1.0) and Tarvik::tarvik link and run" \
  build_and_run "$work/static-consumer" -DCMAKE_PREFIX_PATH="$static"
refuses_version_2() {
  ! configure_consumer "$work/version-2" -DCMAKE_PREFIX_PATH="$static" \
      -DTARVIK_CONSUMER_VERSION=2.0 >/dev/null 2>&1
}
check "find_package refuses a request for version 2.0 (same major version only)" \
  refuses_version_2
check "pkg-config --static --libs links a program that runs" \
  pkg_config_build "$static" "$work/static-pkg-config" --static
version_in_header=$(sed -n 's/^#define TARVIK_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' \
                      "$source_dir/tarvik/include/tarvik/tvk_version.h" | paste -sd.)
check "tarvik.pc has the version of tvk_version.h ($version_in_header)" \
  test "$(pkg_config "$static" --modversion tarvik)" = "$version_in_header"
plain_libs=$(pkg_config "$static" --libs tarvik)
static_libs=$(pkg_config "$static" --libs --static tarvik)
check "pkg-config lists the platform libraries only with --static: $plain_libs" \
  bash -c "[[ '$plain_libs' == *-ltarvik* && '$plain_libs' != *-lopengl32* &&
              '$static_libs' == *'-ltarvik -lglu32 -lopengl32'* ]]"

echo "# the shared library: tarvik.dll with its import library"
shared_build="$work/shared-build" shared="$work/shared-prefix"
rm -rf "$shared"
check "the root builds and installs tarvik.dll" quietly bash -c "
  cmake -S '$source_dir' -B '$shared_build' -DCMAKE_TOOLCHAIN_FILE='$toolchain' \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DTARVIK_BUILD_TESTS=OFF \
    -DTARVIK_BUILD_EXAMPLES=ON -DTARVIK_BUILD_DEMO=OFF &&
  cmake --build '$shared_build' --parallel 2 --target tarvik &&
  cmake --install '$shared_build' --prefix '$shared'"
check "an example built against the DLL draws its picture" quietly bash -c "
  cmake --build '$shared_build' --parallel 2 --target minimal_window &&
  '$WINE' '$shared_build/examples/minimal_window.exe' --close-after 2500"
for f in bin/tarvik.dll lib/libtarvik.dll.a lib/cmake/Tarvik/TarvikConfig.cmake \
         lib/pkgconfig/tarvik.pc; do
  check "installed: $f" test -f "$shared/$f"
done
check "find_package against the DLL: functions and module variables work" \
  build_and_run "$work/shared-consumer" -DCMAKE_PREFIX_PATH="$shared" \
    -DTARVIK_CONSUMER_EXPECTS_DLL=ON
check "pkg-config against the DLL gives TARVIK_DLL and links a program that runs" \
  pkg_config_build "$shared" "$work/shared-pkg-config" "" -DCONSUMER_EXPECTS_DLL

echo "# the repository root added with add_subdirectory"
sub="$work/subproject"
check "another project configures with the root as a subdirectory" \
  quietly configure_consumer "$sub" -DTARVIK_CONSUMER_USE=subproject \
    -DTARVIK_SOURCE_DIR="$source_dir"
targets=$(cmake --build "$sub" --target help 2>/dev/null)
check "the sub-project has the library target" grep -qx '\.\.\. tarvik' <<<"$targets"
extra=$(grep -E 'gtest|gmock|_test|_bench|test_support|window_probe|gl_child|demo|example' \
          <<<"$targets")
check "it builds no test, benchmark, GoogleTest, example or demo target${extra:+: $extra}" \
  test -z "$extra"
check "the program links and runs" build_and_run "$sub"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
