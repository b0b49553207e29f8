#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs the whole test suite,
# then the archive tests again built with AddressSanitizer and
# UndefinedBehaviorSanitizer (the reader of untrusted packages; about three
# minutes more on two cores). ORVO_SANITIZED_TESTS=0 leaves that pass out.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 600)

if [ "${ORVO_SANITIZED_TESTS:-1}" != 0 ]; then
  echo "Archive tests under AddressSanitizer and UndefinedBehaviorSanitizer (log: build-asan/build.log)..."
  mkdir -p build-asan
  if ! { cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_DEVELOPER=ON -DORVO_SANITIZE=ON \
           -DORVO_BUILD_BENCH=OFF \
      && cmake --build build-asan -j"$(nproc)" --target orvo_archive_tests; } >build-asan/build.log 2>&1; then
    tail -n 60 build-asan/build.log
    echo "The sanitizer build failed; the whole log is build-asan/build.log." >&2
    exit 1
  fi
  (cd build-asan/tests/archive && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 600)
fi
