#!/usr/bin/env bash
# Times whole runs of gen-cases against the map-based baseline, side by side, and of check-cases
# on the folder written, with the peak memory of each; then compares what the two generators
# wrote, each in its own folder, and fails if the bytes differ. Needs hyperfine and GNU time; run
# `cmake --workflow --preset test` first.
set -euo pipefail
build="$(cd "$(dirname "$0")/.." && pwd)/build/test"
fast="$build/gen-cases"
baseline="$build/bench/gen-cases-map"
checker="$build/check-cases"
for program in "$fast" "$baseline" "$checker"; do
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
hyperfine --warmup 1 --runs "${CHECK_RUNS:-20}" \
    --command-name check-cases "'$checker' '$work/fast' > /dev/null"

for run in "fast:$fast" "baseline:$baseline"; do
    folder=${run%%:*} program=${run#*:}
    (cd "$work/$folder" && /usr/bin/time -f "$(basename "$program"): peak resident set %M KiB" "$program")
done
/usr/bin/time -f "check-cases: peak resident set %M KiB" "$checker" "$work/fast" > /dev/null

# Each program's own output, from its own folder: the same names, and the same bytes in each.
if ! diff <(cd "$work/fast" && ls -A) <(cd "$work/baseline" && ls -A) >&2; then
    echo "whole_run.sh: gen-cases and gen-cases-map write different files" >&2
    exit 1
fi
for name in $(cd "$work/fast" && ls -A); do
    if ! cmp "$work/fast/$name" "$work/baseline/$name" >&2; then
        echo "whole_run.sh: gen-cases and gen-cases-map write different bytes" >&2
        exit 1
    fi
done
echo "both write the same bytes: $(ls -A "$work/fast" | wc -l) files compared"
