#!/usr/bin/env bash
# Builds Kestrix and runs every test with CTest. Exits non-zero on any failure.
#   ./test.sh              the normal build, in build/
#   BUILD_DIR=... CMAKE_ARGS=... CTEST_ARGS=... BUILD_TARGETS=... ./test.sh
#                          another build (the sanitizer builds of CI)
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps tests

build_dir=${BUILD_DIR:-build}
# ccache, where the machine has it, shares compiled objects between builds and runs.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
jobs=${JOBS:-$(nproc)}
# shellcheck disable=SC2086
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DKX_BENCH=${KX_BENCH:-OFF} -DKX_WERROR=ON "${launcher[@]}" ${CMAKE_ARGS:-} >/dev/null
if [ -n "${BUILD_TARGETS:-}" ]; then
  # shellcheck disable=SC2086
  cmake --build "$build_dir" -j "$jobs" --target ${BUILD_TARGETS}
else
  cmake --build "$build_dir" -j "$jobs"
fi
cd "$build_dir"
if [ -n "${CTEST_ARGS:-}" ]; then
  # shellcheck disable=SC2086
  ctest --output-on-failure -j "$jobs" --timeout 300 ${CTEST_ARGS}
else
  # The headless tests first; then the ones that drive the real program on an X server or a
  # compositor with synthetic input, where a failed run is tried once more (a key sent by
  # xdotool is now and then taken differently; a second failure is a failure).
  desktop='e2e|xvfb|wayland'
  ctest --output-on-failure -j "$jobs" --timeout 300 -LE "$desktop"
  ctest --output-on-failure --timeout 300 -L "$desktop" --repeat until-pass:2
fi
