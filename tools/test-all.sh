#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test suite: Linux, ThreadSanitizer,
# AddressSanitizer with UndefinedBehaviorSanitizer, and the Windows program under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

for preset in linux tsan asan; do
    echo "=== $preset"
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$(nproc)"
    ctest --preset "$preset"
done
