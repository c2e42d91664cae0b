#!/usr/bin/env bash
# Times whole runs side by side: gen-cases into an empty folder and again into a folder that holds
# its thirty files (a user's re-run), the same generator with the merge tally alone and with the
# map enumeration, and check-cases on the folder written; reports min and median of each with
# the ratios, and the peak memory. Then compares what the three generators wrote, each in its own
# folder, and fails if the bytes differ. Needs hyperfine and GNU time; run
# `cmake --workflow --preset test` first. Takes over a minute, most of it the map baseline.
set -euo pipefail
build="$(cd "$(dirname "$0")/.." && pwd)/build/test"
fast="$build/gen-cases"
merge="$build/bench/gen-cases-merge"
map="$build/bench/gen-cases-map"
checker="$build/check-cases"
for program in "$fast" "$merge" "$map" "$checker"; do
    [ -x "$program" ] || { echo "whole_run.sh: $program is missing; build the test preset" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/fast" "$work/merge" "$work/map"
empty() { echo "rm -f '$work/$1'/.*.in '$work/$1'/.*.out"; }

# Each timing goes to a CSV of its own: command, mean, stddev, median, user, system, min, max.
time_runs() {
    local name=$1 runs=$2
    shift 2
    hyperfine --style basic --export-csv "$work/$name.csv" --runs "$runs" --command-name "$name" "$@"
}
time_runs gen-cases "${FAST_RUNS:-100}" --warmup 3 --prepare "$(empty fast)" "cd '$work/fast' && '$fast'"
time_runs gen-cases-rerun "${FAST_RUNS:-100}" --warmup 3 "cd '$work/fast' && '$fast'"
time_runs gen-cases-merge "${FAST_RUNS:-100}" --warmup 3 --prepare "$(empty merge)" \
    "cd '$work/merge' && '$merge'"
time_runs gen-cases-map "${MAP_RUNS:-2}" --prepare "$(empty map)" "cd '$work/map' && '$map'"
time_runs check-cases "${CHECK_RUNS:-20}" --warmup 1 "'$checker' '$work/fast' > /dev/null"

figure() { awk -F, -v column="$2" 'NR == 2 { print $column }' "$work/$1.csv"; }
echo
printf '%-16s %12s %12s\n' "whole run" "min (ms)" "median (ms)"
for name in gen-cases gen-cases-rerun gen-cases-merge gen-cases-map check-cases; do
    printf '%-16s %12.2f %12.2f\n' "$name" "$(figure "$name" 7)e3" "$(figure "$name" 4)e3"
done
ratio() { awk -v a="$(figure "$1" "$3")" -v b="$(figure "$2" "$3")" 'BEGIN { printf "%.1f", a / b }'; }
for baseline in gen-cases-merge gen-cases-map; do
    echo "$baseline / gen-cases: $(ratio "$baseline" gen-cases 7)x by min, $(ratio "$baseline" gen-cases 4)x by median"
done
echo

for run in "fast:$fast" "merge:$merge" "map:$map"; do
    folder=${run%%:*} program=${run#*:}
    (cd "$work/$folder" && /usr/bin/time -f "$(basename "$program"): peak resident set %M KiB" "$program")
done
/usr/bin/time -f "check-cases: peak resident set %M KiB" "$checker" "$work/fast" > /dev/null

# Each generator's own output, from its own folder: the same names, and the same bytes in each.
for other in merge map; do
    if ! diff <(cd "$work/fast" && ls -A) <(cd "$work/$other" && ls -A) >&2; then
        echo "whole_run.sh: gen-cases and the $other baseline write different files" >&2
        exit 1
    fi
    for name in $(cd "$work/fast" && ls -A); do
        if ! cmp "$work/fast/$name" "$work/$other/$name" >&2; then
            echo "whole_run.sh: gen-cases and the $other baseline write different bytes" >&2
            exit 1
        fi
    done
done
echo "all three write the same bytes: $(ls -A "$work/fast" | wc -l) files compared"
