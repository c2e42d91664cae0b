#!/usr/bin/env bash
# Times stress-solution with one job and with four, side by side on the same four CPUs (taskset;
# CPUS names others), in ROUNDS rounds that alternate the two: TRIES tries (default 300) of
# solve-case, which passes them all, for a fixed seed. Reports min and median of each and the
# ratios, then checks that both give the same report. Needs hyperfine and taskset; build the test
# preset first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/test"
for program in stress-solution solve-case; do
    [ -x "$build/$program" ] || { echo "stress_jobs.sh: $build/$program is missing; build the test preset" >&2; exit 1; }
done
cpus=${CPUS:-0-3}
tries=${TRIES:-300}
rounds=${ROUNDS:-3}
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command_of() {
    echo "taskset -c $cpus '$build/stress-solution' --seed 5 --tries $tries --jobs $1 -- '$build/solve-case'"
}
for round in $(seq "$rounds"); do
    hyperfine --style none --export-csv "$work/$round.csv" --runs "$runs" --warmup 1 \
        --command-name jobs-1 "$(command_of 1) > /dev/null" \
        --command-name jobs-4 "$(command_of 4) > /dev/null" >/dev/null
done
printf '%-24s %12s %12s\n' "$tries tries on CPUs $cpus" "min (s)" "median (s)"
for name in jobs-1 jobs-4; do
    rows=$(for round in $(seq "$rounds"); do grep "^$name," "$work/$round.csv"; done)
    smallest=$(echo "$rows" | cut -d, -f7 | sort -g | head -n 1)
    middle=$(echo "$rows" | cut -d, -f4 | sort -g | sed -n "$(((rounds + 1) / 2))p")
    echo "$name $smallest $middle" >> "$work/figures"
    printf '%-24s %12.3f %12.3f\n' "$name" "$smallest" "$middle"
done
figure() { awk -v name="$1" -v column="$2" '$1 == name { print $column }' "$work/figures"; }
echo "jobs-1 / jobs-4: $(awk -v a="$(figure jobs-1 2)" -v b="$(figure jobs-4 2)" 'BEGIN { printf "%.2f", a / b }')x by min, $(awk -v a="$(figure jobs-1 3)" -v b="$(figure jobs-4 3)" 'BEGIN { printf "%.2f", a / b }')x by median"
eval "$(command_of 1)" > "$work/one"
eval "$(command_of 4)" > "$work/four"
cmp "$work/one" "$work/four" || { echo "stress_jobs.sh: one job and four report differently" >&2; exit 1; }
echo "both report the same: $(tail -n 1 "$work/one")"
