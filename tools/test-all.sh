#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test suite: Linux (with the static checks),
# ThreadSanitizer, AddressSanitizer with UndefinedBehaviorSanitizer, helgrind and DRD, and the
# Windows program under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

for preset in linux tsan asan valgrind windows; do
    echo "=== $preset"
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$(nproc)"
    ctest --preset "$preset"
done

# The benchmarks are run by hand (bench/run.sh); here they are only built, so that they keep
# compiling.
echo "=== bench (build only)"
cmake --preset bench
cmake --build --preset bench -j "$(nproc)"
