#!/usr/bin/env bash
# Times whole runs side by side: gen-cases into an empty folder and again into a folder that holds
# its thirty files (a user's re-run), the same generator with the merge tally alone and with the
# map enumeration; then check-cases and solve-case beside their builds of b405584 (built once into
# build/baseline-b405584 from this repository's history, or taken from BASELINE=FOLDER), in
# ROUNDS rounds that alternate the two, on the fifteen cases, on them with three hand-made
# 20-element cases whose sums are all distinct, and solve-case on a generated case, a one-element
# input and an all-distinct one. Reports min and median of each with the ratios, and the peak
# memory. Then compares what the three generators wrote, each in its own folder, and fails if the
# bytes differ, or if the two check-cases builds report differently. Needs hyperfine and GNU time;
# run `cmake --workflow --preset test` first. Takes a few minutes, most of it the map baseline
# (MAP_RUNS=0 leaves it out).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/test"
solver="$build/solve-case"
fast="$build/gen-cases"
merge="$build/bench/gen-cases-merge"
map="$build/bench/gen-cases-map"
checker="$build/check-cases"
for program in "$fast" "$merge" "$map" "$checker" "$solver"; do
    [ -x "$program" ] || { echo "whole_run.sh: $program is missing; build the test preset" >&2; exit 1; }
done

baseline=${BASELINE:-$root/build/baseline-b405584}
if [ ! -x "$baseline/check-cases" ] || [ ! -x "$baseline/solve-case" ]; then
    echo "== building check-cases and solve-case of b405584 into $baseline"
    sources=$(mktemp -d)
    git -C "$root" archive b405584 | tar -x -C "$sources"
    cmake -S "$sources" -B "$baseline" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$baseline" --target check-cases solve-case >/dev/null
    rm -rf "$sources"
fi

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
map_runs=${MAP_RUNS:-2}
if [ "$map_runs" -gt 0 ]; then
    time_runs gen-cases-map "$map_runs" --prepare "$(empty map)" "cd '$work/map' && '$map'"
fi

# Three hand-made cases whose sums are all distinct, beside the fifteen: random elements (awk's
# fixed seed) whose answer, by this solve-case, has best multiplicity 1.
mkdir "$work/mixed"
cp -a "$work/fast/." "$work/mixed/"
awk 'BEGIN { srand(17); for (set = 0; set < 1000; ++set) { line = ""
    for (element = 0; element < 20; ++element) line = line int(1 + rand() * 99999999) " "
    print line } }' > "$work/random-sets"
number=1
while IFS= read -r line && [ "$number" -le 3 ]; do
    printf '20\n%s' "$line" > "$work/candidate.in"
    "$solver" < "$work/candidate.in" > "$work/candidate.out"
    if [ "$(head -n 1 "$work/candidate.out")" = 1 ]; then
        mv "$work/candidate.in" "$work/mixed/.$number.in"
        mv "$work/candidate.out" "$work/mixed/.$number.out"
        number=$((number + 1))
    fi
done < "$work/random-sets"
printf '1\n5 ' > "$work/one.in"

# Each pair in ROUNDS rounds, new build first and baseline second, so that both meet the same
# load; the figures are the min of the rounds' minima and the median of their medians.
rounds=${ROUNDS:-3}
time_pair() {
    local name=$1 runs=$2 new=$3 old=$4
    for round in $(seq "$rounds"); do
        hyperfine --style basic --export-csv "$work/$name.$round.csv" --runs "$runs" --warmup 2 \
            --command-name "$name" "$new" --command-name "$name-b405584" "$old" >/dev/null
    done
    for which in "$name" "$name-b405584"; do
        local rows smallest middle
        rows=$(for round in $(seq "$rounds"); do grep "^$which," "$work/$name.$round.csv"; done)
        smallest=$(echo "$rows" | cut -d, -f7 | sort -g | head -n 1)
        middle=$(echo "$rows" | cut -d, -f4 | sort -g | sed -n "$(((rounds + 1) / 2))p")
        printf 'command,mean,stddev,median,user,system,min,max\n%s,0,0,%s,0,0,%s,0\n' \
            "$which" "$middle" "$smallest" > "$work/$which.csv"
    done
}
check_runs=${CHECK_RUNS:-20}
time_pair check-cases "$check_runs" "'$checker' '$work/fast' > /dev/null" \
    "'$baseline/check-cases' '$work/fast' > /dev/null"
time_pair check-cases-mixed "$check_runs" "'$checker' '$work/mixed' > /dev/null" \
    "'$baseline/check-cases' '$work/mixed' > /dev/null"
solve_runs=${SOLVE_RUNS:-100}
# The shell that feeds the input costs the same for both: it is timed alone as solve-shell.
time_pair solve-case "$solve_runs" "exec '$solver' < '$work/fast/.16.in' > /dev/null" \
    "exec '$baseline/solve-case' < '$work/fast/.16.in' > /dev/null"
time_pair solve-case-one "$solve_runs" "exec '$solver' < '$work/one.in' > /dev/null" \
    "exec '$baseline/solve-case' < '$work/one.in' > /dev/null"
time_pair solve-case-distinct "${DISTINCT_RUNS:-30}" "exec '$solver' < '$work/mixed/.1.in' > /dev/null" \
    "exec '$baseline/solve-case' < '$work/mixed/.1.in' > /dev/null"
time_runs solve-shell "$solve_runs" --warmup 2 "exec true < '$work/fast/.16.in' > /dev/null"

figure() { awk -F, -v column="$2" 'NR == 2 { print $column }' "$work/$1.csv"; }
echo
names=(gen-cases gen-cases-rerun gen-cases-merge)
[ "$map_runs" -gt 0 ] && names+=(gen-cases-map)
for name in check-cases check-cases-mixed solve-case solve-case-one solve-case-distinct; do
    names+=("$name" "$name-b405584")
done
names+=(solve-shell)
printf '%-30s %12s %12s\n' "whole run" "min (ms)" "median (ms)"
for name in "${names[@]}"; do
    printf '%-30s %12.2f %12.2f\n' "$name" "$(figure "$name" 7)e3" "$(figure "$name" 4)e3"
done
ratio() { awk -v a="$(figure "$1" "$3")" -v b="$(figure "$2" "$3")" 'BEGIN { printf "%.1f", a / b }'; }
pairs=("gen-cases-merge gen-cases")
[ "$map_runs" -gt 0 ] && pairs+=("gen-cases-map gen-cases")
for name in check-cases check-cases-mixed solve-case solve-case-one solve-case-distinct; do
    pairs+=("$name-b405584 $name")
done
for pair in "${pairs[@]}"; do
    set -- $pair
    echo "$1 / $2: $(ratio "$1" "$2" 7)x by min, $(ratio "$1" "$2" 4)x by median"
done
echo

runs=("fast:$fast" "merge:$merge")
[ "$map_runs" -gt 0 ] && runs+=("map:$map")
for run in "${runs[@]}"; do
    folder=${run%%:*} program=${run#*:}
    (cd "$work/$folder" && /usr/bin/time -f "$(basename "$program"): peak resident set %M KiB" "$program")
done
if [ "$map_runs" -eq 0 ]; then
    (cd "$work/map" && "$map") # its bytes are still compared below
fi
for folder in fast mixed; do
    /usr/bin/time -f "check-cases, $folder: peak resident set %M KiB" "$checker" "$work/$folder" > "$work/$folder.report"
    /usr/bin/time -f "check-cases of b405584, $folder: peak resident set %M KiB" "$baseline/check-cases" "$work/$folder" > "$work/$folder.baseline-report"
    if ! cmp "$work/$folder.report" "$work/$folder.baseline-report" >&2; then
        echo "whole_run.sh: check-cases and its b405584 build report differently on $folder" >&2
        exit 1
    fi
done
for input in "$work/fast/.16.in" "$work/mixed/.1.in"; do
    /usr/bin/time -f "solve-case, $(basename "$input"): peak resident set %M KiB" "$solver" < "$input" > /dev/null
    /usr/bin/time -f "solve-case of b405584, $(basename "$input"): peak resident set %M KiB" "$baseline/solve-case" < "$input" > /dev/null
done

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
echo "all three write the same bytes: $(ls -A "$work/fast" | wc -l) files compared; both check-cases builds report the same"
