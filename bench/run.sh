#!/usr/bin/env bash
# Builds the bench preset and runs every benchmark. Nothing else should load the machine meanwhile.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench
cmake --build --preset bench -j "$(nproc)"
bin=out/bench/bin

echo "=== channel"
"$bin/channel_bench" --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true
echo "=== program"
python3 bench/program_bench.py "$bin" "${PROGRAM_ROUNDS:-15}"
echo "=== pacing"
python3 bench/pacing_bench.py "$bin/word_relay" "${PACING_RUNS:-10}"
