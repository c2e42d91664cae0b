#!/usr/bin/env bash
# Times whole runs of gen-cases against the map-based baseline, side by side, and reports the
# peak memory of each. Needs hyperfine and GNU time; run `cmake --workflow --preset test` first.
set -euo pipefail
build="$(cd "$(dirname "$0")/.." && pwd)/build/test"
fast="$build/gen-cases"
baseline="$build/bench/gen-cases-map"
for program in "$fast" "$baseline"; do
    [ -x "$program" ] || { echo "whole_run.sh: $program is missing; build the test preset" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/fast" "$work/baseline"

hyperfine --warmup 1 --runs "${FAST_RUNS:-50}" \
    --prepare "rm -f '$work'/fast/.*.in '$work'/fast/.*.out" \
    --command-name gen-cases "cd '$work/fast' && '$fast'"
hyperfine --runs "${BASELINE_RUNS:-2}" \
    --prepare "rm -f '$work'/baseline/.*.in '$work'/baseline/.*.out" \
    --command-name gen-cases-map "cd '$work/baseline' && '$baseline'"

for program in "$fast" "$baseline"; do
    (cd "$work/fast" && /usr/bin/time -f "$(basename "$program"): peak resident set %M KiB" "$program")
done
cmp -s <(cd "$work/fast" && cat .*.in .*.out) <(cd "$work/baseline" && cat .*.in .*.out) &&
    echo "both write the same bytes"
