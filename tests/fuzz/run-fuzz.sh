#!/usr/bin/env bash
# run-fuzz.sh <fuzzer> <seed folder> <seconds>: a bounded libFuzzer pass on a scratch copy of the seeds.
set -euo pipefail
fuzzer=$1 seeds=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
if [ -d "$seeds" ]; then cp -r "$seeds"/. "$work/corpus/"; fi
cd "$work"
# Not exec: the trap removes the scratch folder, and the targets make theirs inside it.
TMPDIR="$work" "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 corpus
