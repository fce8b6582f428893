#!/usr/bin/env bash
# Builds the headless test suites with the address and undefined-behaviour
# sanitizers into build-sanitized/ and runs them: out-of-bounds reads, use
# after free and undefined arithmetic fail here even when the plain build's
# tests pass by luck.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="${KORVELLE_SANITIZED_BUILD_DIR:-$root/build-sanitized}"
# Shifting a negative value left (which the framework's MIDI reader does on
# some damaged files) is defined from C++20 on and harmless here.
flags="-fsanitize=address,undefined -fno-sanitize=shift-base -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
# Configured every time, so changed flags reach an existing build folder.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELLE_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$build" --parallel "$(nproc)" --target korvelle_engine_tests korvelle_processor_tests korvelle_ui_tests korvelle-render
# Leak reports would list the framework's singletons that live until exit.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1"
"$build/tests/korvelle_engine_tests" --gtest_brief=1
"$build/tests/korvelle_processor_tests" --gtest_brief=1
"$build/tests/korvelle_ui_tests" --gtest_brief=1
