#!/usr/bin/env bash
# Times export-package's whole run side by side, in one hyperfine run that alternates them: the
# folder form against the zip of the same folder, the fifteen generated cases with five hand-made
# 20-element cases whose 2^20 sums are all distinct (answers of about 9.5 MB each). Reports min
# and median of each and the ratios. Needs hyperfine; run `cmake --workflow --preset test` first.
# On a machine of many CPUs, `taskset -c 0,1 bench/export_run.sh` shows a two-CPU one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/test"
for program in "$build/gen-cases" "$build/solve-case" "$build/export-package"; do
    [ -x "$program" ] || { echo "export_run.sh: $program is missing; build the test preset" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/cases" "$work/out"
(cd "$work/cases" && "$build/gen-cases" >/dev/null)
# Superincreasing elements (each more than twice the one before) have all their sums distinct.
awk 'BEGIN { srand(5); for (set = 1; set <= 5; ++set) { element = 1 + int(rand() * 90)
    line = element " "; for (count = 1; count < 20; ++count) {
        element = 2 * element + 1 + int(rand() * 100); line = line element " " }
    printf "20\n%s", line > ("'"$work"'/cases/." set ".in") } }'
for set in 1 2 3 4 5; do
    "$build/solve-case" < "$work/cases/.$set.in" > "$work/cases/.$set.out"
done
export_to() { echo "rm -rf '$work/out/$1'"; }
hyperfine --style basic --export-csv "$work/runs.csv" --runs "${RUNS:-10}" --warmup 1 \
    --prepare "$(export_to subsetsum)" --command-name folder \
    "'$build/export-package' --cases '$work/cases' '$work/out/subsetsum'" \
    --prepare "$(export_to subsetsum.zip)" --command-name zip \
    "'$build/export-package' --cases '$work/cases' '$work/out/subsetsum.zip'" >/dev/null
# CSV columns: command, mean, stddev, median, user, system, min, max.
awk -F, 'NR > 1 { median[$1] = $4; least[$1] = $7
    printf "%-6s min %.3f s, median %.3f s\n", $1, $7, $4 }
    END { printf "zip / folder: %.1fx by min, %.1fx by median\n",
          least["zip"] / least["folder"], median["zip"] / median["folder"] }' "$work/runs.csv"
ls -l "$work/out/subsetsum.zip" | awk '{ print "zip: " $5 " bytes" }'
du -sb "$work/out/subsetsum" | awk '{ print "folder: " $1 " bytes" }'
