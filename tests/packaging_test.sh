#!/usr/bin/env bash
# The library as its users take it, each way checked by building tests/consumer (a program that
# also calls the platform libraries itself, as every drawing program does) and running it under
# Wine: the installed static package with find_package, the installed shared package (tarvik.dll,
# built as a toolchain without static runtime flags would build it) with find_package, both with
# plain pkg-config, the installed toolchain file and the README's own cross-build recipe with
# CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY, a program started without tarvik.dll, and the
# repository root added to another project with add_subdirectory (which must build the library
# and nothing else).
# Runs inside the test session. Argument: the win64 build folder. Environment (set by CTest):
# TARVIK_SOURCE_DIR, TARVIK_TOOLCHAIN_FILE, TARVIK_CXX. Builds are kept in the work folder, so a
# second run only rebuilds what changed.
set -uo pipefail
build=$(cd "$1" && pwd)
source_dir=${TARVIK_SOURCE_DIR:?}
toolchain=${TARVIK_TOOLCHAIN_FILE:?}
cxx=${TARVIK_CXX:?}
WINE=${WINE:-/usr/lib/wine/wine64}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
platform_libraries=(opengl32 glu32 gdi32 user32 comctl32)
consumer_src="$source_dir/tests/consumer"
work="$build/tests/work/packaging"
mkdir -p "$work"
# shellcheck source=support/script_checks.sh
source "$source_dir/tests/support/script_checks.sh"

# configure_consumer BUILD_DIR [CMAKE ARGS...]; CONSUMER_TOOLCHAIN replaces the project's own.
configure_consumer() {
  local dir=$1; shift
  cmake -S "$consumer_src" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="${CONSUMER_TOOLCHAIN:-$toolchain}" \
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
# the flags pkg-config gives and runs it, its runtime linked in (-static), with tarvik.dll, when
# there is one, as the only file beside it.
pkg_config_build() {
  local prefix=$1 out=$2 static=$3; shift 3
  local flags
  rm -rf "$out" && mkdir -p "$out"
  flags=$(pkg_config "$prefix" --cflags --libs $static tarvik) || return 1
  if [ -f "$prefix/bin/tarvik.dll" ]; then cp "$prefix/bin/tarvik.dll" "$out/"; fi
  # shellcheck disable=SC2086  # pkg-config's answer is a list of words
  quietly "$cxx" -std=c++17 -O1 "$@" "$consumer_src/main.cpp" -o "$out/consumer.exe" $flags \
    -static -mwindows || return 1
  "$WINE" "$out/consumer.exe" | tr -d '\r'
}

# mingw_runtime_imports FILE: the mingw runtime DLLs a program or DLL imports (none expected).
mingw_runtime_imports() {
  "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r' |
    grep -iE 'libstdc|libgcc|libwinpthread' || true
}

# imports_no_mingw_runtime FILE
imports_no_mingw_runtime() {
  local found
  [ -f "$1" ] || return 1
  found=$(mingw_runtime_imports "$1")
  [ -z "$found" ] || { echo "imports: $found"; return 1; }
}

# with_toolchain FILE COMMAND...: runs a command whose consumer builds use that toolchain file.
with_toolchain() {
  local CONSUMER_TOOLCHAIN=$1; shift
  "$@"
}

# needs_only_tarvik_dll PROGRAM: imports tarvik.dll and no mingw runtime DLL.
needs_only_tarvik_dll() {
  local imports
  imports=$("$objdump" -p "$1") || return 1
  imports_no_mingw_runtime "$1" && grep -q 'DLL Name: tarvik.dll' <<<"$imports"
}

# lists_platform_libraries PC_LIBS: every platform library a drawing program needs is named.
lists_platform_libraries() {
  local lib
  for lib in "${platform_libraries[@]}"; do
    [[ " $1 " == *" -l$lib "* ]] || { echo "missing -l$lib in: $1"; return 1; }
  done
}

echo "# the static library, installed from this build"
static="$work/static-prefix"
rm -rf "$static"
check "cmake --install puts the static package in a prefix" \
  quietly cmake --install "$build" --prefix "$static"
for f in include/tarvik/tarvik.h include/tarvik/tvk_version.h include/tarvik/tvk_export.h \
         include/tarvik/tvk_text.h \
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
check "plain pkg-config --libs links a drawing program that runs" \
  pkg_config_build "$static" "$work/static-pkg-config" ""
check "pkg-config --static --libs links it too" \
  pkg_config_build "$static" "$work/static-pkg-config-static" --static
version_in_header=$(sed -n 's/^#define TARVIK_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' \
                      "$source_dir/tarvik/include/tarvik/tvk_version.h" | paste -sd.)
check "tarvik.pc has the version of tvk_version.h ($version_in_header)" \
  test "$(pkg_config "$static" --modversion tarvik)" = "$version_in_header"
plain_libs=$(pkg_config "$static" --libs tarvik)
check "pkg-config --libs names the library before the platform libraries: $plain_libs" \
  bash -c "[[ '$plain_libs' == *'-ltarvik -lglu32 -lopengl32'* ]]"
check "pkg-config --libs lists ${platform_libraries[*]}" lists_platform_libraries "$plain_libs"

echo "# the shared library: tarvik.dll with its import library"
shared_build="$work/shared-build" shared="$work/shared-prefix"
rm -rf "$shared"
# CMAKE_SHARED_LINKER_FLAGS emptied: a toolchain that asks for no static runtime of its own.
check "the root builds and installs tarvik.dll" quietly bash -c "
  cmake -S '$source_dir' -B '$shared_build' -DCMAKE_TOOLCHAIN_FILE='$toolchain' \
    -DCMAKE_SHARED_LINKER_FLAGS= \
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
check "tarvik.dll imports no mingw runtime DLL (libstdc++, libgcc, libwinpthread)" \
  imports_no_mingw_runtime "$shared/bin/tarvik.dll"
shared_libs=$(pkg_config "$shared" --libs tarvik)
check "the DLL's tarvik.pc lists ${platform_libraries[*]} in Libs: $shared_libs" \
  lists_platform_libraries "$shared_libs"
check "find_package against the DLL: functions and module variables work" \
  build_and_run "$work/shared-consumer" -DCMAKE_PREFIX_PATH="$shared" \
    -DTARVIK_CONSUMER_EXPECTS_DLL=ON
check "plain pkg-config against the DLL gives TARVIK_DLL and links a drawing program that runs" \
  pkg_config_build "$shared" "$work/shared-pkg-config" "" -DCONSUMER_EXPECTS_DLL
check "that program needs tarvik.dll and no mingw runtime DLL beside it" \
  needs_only_tarvik_dll "$work/shared-pkg-config/consumer.exe"

# Started without tarvik.dll beside it, the loader refuses the program: under Wine, exit code 53
# and a line naming the DLL on stderr (unless WINEDEBUG silences Wine's errors).
without_dll() {
  local dir="$work/without-dll" code
  rm -rf "$dir" && mkdir -p "$dir"
  cp "$work/shared-pkg-config/consumer.exe" "$dir/" || return 1
  WINEDEBUG=err+module "$WINE" "$dir/consumer.exe" >"$dir/out.txt" 2>"$dir/err.txt"
  code=$?
  echo "exit code $code; $(grep -m1 -o 'Library tarvik.dll[^)]*) not found' "$dir/err.txt")"
  [ "$code" -eq 53 ] && grep -q 'Library tarvik.dll .* not found' "$dir/err.txt" &&
    ! grep -q 'ok ' "$dir/out.txt"
}
check "without tarvik.dll beside it the program does not start (exit code 53, DLL named)" \
  without_dll

echo "# cross builds of a program against the installed package"
# Fresh folders: a cached Tarvik_DIR from an earlier run would hide a toolchain that misses it.
rm -rf "$work/toolchain-consumer" "$work/recipe-consumer" "$work/recipe-missing"
for prefix in "$static" "$shared"; do
  check "installed: $(basename "$prefix")/share/tarvik/mingw-w64-x86_64.cmake" \
    test -f "$prefix/share/tarvik/mingw-w64-x86_64.cmake"
done
check "the installed toolchain file alone (no CMAKE_PREFIX_PATH) finds the DLL's package" \
  with_toolchain "$shared/share/tarvik/mingw-w64-x86_64.cmake" \
    build_and_run "$work/toolchain-consumer" -DTARVIK_CONSUMER_EXPECTS_DLL=ON
check "its program needs tarvik.dll and no mingw runtime DLL beside it" \
  needs_only_tarvik_dll "$work/toolchain-consumer/consumer.exe"

# The README's toolchain recipe, taken from the README itself (the block after the line
# "<!-- cross-build recipe -->"), with its example prefix replaced by the real one.
recipe="$work/readme-toolchain.cmake"
sed -n '/<!-- cross-build recipe -->/,/^```$/p' "$source_dir/README.md" | sed '1,2d;$d' |
  sed "s|/opt/tarvik-win64|$static|g" >"$recipe"
check "the README has a cross-build recipe with CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY" \
  grep -q 'CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY' "$recipe"
# Without the prefix among its find roots, such a toolchain misses the package: what users hit.
grep -v "$static" "$recipe" >"$work/toolchain-without-prefix.cmake"
misses_package() {
  ! with_toolchain "$work/toolchain-without-prefix.cmake" \
    configure_consumer "$work/recipe-missing" -DCMAKE_PREFIX_PATH="$static" >/dev/null 2>&1
}
check "the same toolchain without the recipe's root line does not find the package" misses_package
check "the README's recipe finds the static package; the program links and runs" \
  with_toolchain "$recipe" build_and_run "$work/recipe-consumer"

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

finish
