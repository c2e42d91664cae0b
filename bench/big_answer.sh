#!/usr/bin/env bash
# Times what a long answer costs, side by side with a baseline build (955eb50 unless BASELINE names
# a folder holding grade-solution and solve-case; built once into build/baseline-955eb50 from this
# repository's history): grade-solution on one hand-made case of twenty elements whose 2^20 sums
# are all distinct, with the baseline's solve-case as the solution for both (so that only the
# grading differs) and with a solution that writes nothing; and solve-case on that input. ROUNDS
# rounds alternate the two builds; min and median of each with the ratios, then the peak resident
# set of each solve-case. Then checks that both builds give the same verdict lines on mangled
# outputs, but for the quotes around a wrong token. Needs hyperfine and GNU time; build the test
# preset first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/test"
for program in grade-solution solve-case; do
    [ -x "$build/$program" ] || { echo "big_answer.sh: $build/$program is missing; build the test preset" >&2; exit 1; }
done
baseline=${BASELINE:-$root/build/baseline-955eb50}
. "$root/bench/baseline_build.sh"
build_baseline "$baseline" 955eb50 grade-solution solve-case

# In the build folder: the runs have a /tmp of their own, and the mangled outputs read the answer.
work=$(mktemp -d -p "$root/build")
trap 'rm -rf "$work"' EXIT
mkdir "$work/case"
# Random elements (awk's fixed seed) until one set has all its sums distinct.
awk 'BEGIN { srand(17); for (set = 0; set < 100; ++set) { line = ""
    for (element = 0; element < 20; ++element) line = line int(1 + rand() * 99999999) " "
    print line } }' > "$work/random-sets"
while IFS= read -r line; do
    printf '20\n%s' "$line" > "$work/case/.1.in"
    "$baseline/solve-case" < "$work/case/.1.in" > "$work/case/.1.out"
    [ "$(head -n 1 "$work/case/.1.out")" = 1 ] && break
done < "$work/random-sets"
echo "the case: $(wc -c < "$work/case/.1.out") bytes of answer"

rounds=${ROUNDS:-3}
runs=${RUNS:-20}
# Each pair in ROUNDS rounds, new build first; the figures are the min of the rounds' minima and
# the median of their medians.
time_pair() {
    local name=$1 new=$2 old=$3
    for round in $(seq "$rounds"); do
        hyperfine --style none --export-csv "$work/$name.$round.csv" --runs "$runs" --warmup 2 \
            --command-name "$name" "$new" --command-name "$name-955eb50" "$old" >/dev/null
    done
    for which in "$name" "$name-955eb50"; do
        local rows
        rows=$(for round in $(seq "$rounds"); do grep "^$which," "$work/$name.$round.csv"; done)
        echo "$which $(echo "$rows" | cut -d, -f7 | sort -g | head -n 1) $(echo "$rows" | cut -d, -f4 | sort -g | sed -n "$(((rounds + 1) / 2))p")" >> "$work/figures"
    done
}
solution="$baseline/solve-case"
time_pair grade-big "'$build/grade-solution' --cases '$work/case' -- '$solution' > /dev/null" \
    "'$baseline/grade-solution' --cases '$work/case' -- '$solution' > /dev/null"
time_pair grade-empty "'$build/grade-solution' --cases '$work/case' --expect wrong-answer -- true > /dev/null" \
    "'$baseline/grade-solution' --cases '$work/case' --expect wrong-answer -- true > /dev/null"
time_pair solve-big "exec '$build/solve-case' < '$work/case/.1.in' > /dev/null" \
    "exec '$baseline/solve-case' < '$work/case/.1.in' > /dev/null"

echo
printf '%-24s %12s %12s\n' "whole run" "min (ms)" "median (ms)"
while read -r name smallest middle; do
    printf '%-24s %12.2f %12.2f\n' "$name" "${smallest}e3" "${middle}e3"
done < "$work/figures"
figure() { awk -v name="$1" -v column="$2" '$1 == name { print $column }' "$work/figures"; }
for name in grade-big grade-empty solve-big; do
    echo "$name / $name-955eb50: $(awk -v a="$(figure "$name" 2)" -v b="$(figure "$name-955eb50" 2)" 'BEGIN { printf "%.2f", a / b }')x by min, $(awk -v a="$(figure "$name" 3)" -v b="$(figure "$name-955eb50" 3)" 'BEGIN { printf "%.2f", a / b }')x by median"
done
echo
for program in "$build/solve-case" "$baseline/solve-case"; do
    /usr/bin/time -f "$program: peak resident set %M KiB" "$program" < "$work/case/.1.in" > "$work/answer"
    cmp "$work/answer" "$work/case/.1.out" || { echo "big_answer.sh: the two solve-case builds answer differently" >&2; exit 1; }
done
for program in "$build/grade-solution" "$baseline/grade-solution"; do
    # GNU time reports the largest of the program and the runs it waited for.
    /usr/bin/time -f "$program and its run: peak resident set %M KiB" \
        "$program" --cases "$work/case" -- "$solution" > /dev/null
done

# Mangled outputs, each a script that prints the answer changed: both builds must give the same
# verdict line (without its figures, and with the quotes taken off the new one's tokens).
# Out of the cases folder, which the runs cannot see.
answer="$work/answer.copy"
cp "$work/case/.1.out" "$answer"
mangles=(
    "cat '$answer'"
    "head -c 1000 '$answer'"
    "head -c -3 '$answer'"
    "cat '$answer'; echo 7"
    "tr ' ' '\\n' < '$answer'"
    "sed 's/ /,/5' '$answer'"
    "sed 's/[0-9] /& 0/3000' '$answer'"
    "sed 's/1/2/700' '$answer'"
    "printf '1\\n'; tail -c +3 '$answer' | tr ' ' '\\t'"
    "printf '\\r\\n\\n'; cat '$answer'"
    "head -c 5000000 '$answer'; printf 'x'; tail -c +5000002 '$answer'"
    "printf '%01000d' 0"
)
compared=0
for mangle in "${mangles[@]}"; do
    printf '#!/bin/sh\n%s\n' "$mangle" > "$work/mangled"
    chmod +x "$work/mangled"
    new=$("$build/grade-solution" --cases "$work/case" --expect wrong-answer -- "$work/mangled" | head -n 1 | sed "s/, [0-9.]* s, [0-9.]* MiB\$//; s/'//g") || true
    old=$("$baseline/grade-solution" --cases "$work/case" --expect wrong-answer -- "$work/mangled" | head -n 1 | sed 's/, [0-9.]* s, [0-9.]* MiB$//') || true
    if [ "$new" != "$old" ]; then
        printf 'big_answer.sh: the builds judge "%s" differently:\n  %s\n  %s\n' "$mangle" "$new" "$old" >&2
        exit 1
    fi
    echo "  $old"
    compared=$((compared + 1))
done
echo "both grade-solution builds give the same verdict lines on $compared mangled outputs"
