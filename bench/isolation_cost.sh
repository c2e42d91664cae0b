#!/usr/bin/env bash
# The cost of isolation, side by side: grade-solution grading 100 one-line cases with the model
# solution (every run in fresh namespaces of its own), against 100 runs of the same solution each
# in a fresh bubblewrap sandbox started by hand, and 100 bare runs from a shell loop. The three
# take turns, round after round, so that a change of the machine's load falls on all of them;
# reports min and median of each and the ratio of the grader to bubblewrap. The grader grades the
# same cases with --jobs 4 too (-j4). Set OLD_GRADER to a grade-solution of another build to time
# it too, at one job and at four, with the ratios of this build to it, and BEFORE_GRADER to a
# third (the build before a change, say) likewise. Needs bwrap; run `cmake --workflow --preset
# test` first.
set -euo pipefail
build="$(cd "$(dirname "$0")/.." && pwd)/build/test"
grader="$build/grade-solution"
solution="$build/solve-case"
rounds=${ROUNDS:-15}
for program in "$grader" "$solution"; do
    [ -x "$program" ] || { echo "isolation_cost.sh: $program is missing; build the test preset" >&2; exit 1; }
done
command -v bwrap >/dev/null || { echo "isolation_cost.sh: needs bwrap (bubblewrap)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/cases"
for number in $(seq 1 100); do
    printf '1\n%d ' "$number" > "$work/cases/.$number.in"
    "$solution" < "$work/cases/.$number.in" > "$work/cases/.$number.out"
done

grade() { "$1" --cases "$work/cases" --jobs "$2" -- "$solution" > /dev/null; }
bubblewrap() {
    for number in $(seq 1 100); do
        bwrap --ro-bind / / --dev /dev --proc /proc --tmpfs /tmp --unshare-all --die-with-parent \
            --new-session "$solution" < "$work/cases/.$number.in" > /dev/null
    done
}
bare() {
    for number in $(seq 1 100); do
        "$solution" < "$work/cases/.$number.in" > /dev/null
    done
}

variants=(grade-solution grade-solution-j4 bubblewrap bare)
[ -n "${OLD_GRADER:-}" ] && variants+=(old-grader old-grader-j4)
[ -n "${BEFORE_GRADER:-}" ] && variants+=(before before-j4)
run_variant() {
    case $1 in
    grade-solution) grade "$grader" 1 ;;
    grade-solution-j4) grade "$grader" 4 ;;
    old-grader) grade "$OLD_GRADER" 1 ;;
    old-grader-j4) grade "$OLD_GRADER" 4 ;;
    before) grade "$BEFORE_GRADER" 1 ;;
    before-j4) grade "$BEFORE_GRADER" 4 ;;
    bubblewrap) bubblewrap ;;
    bare) bare ;;
    esac
}
for variant in "${variants[@]}"; do run_variant "$variant"; done # warm-up
for round in $(seq 1 "$rounds"); do
    for variant in "${variants[@]}"; do
        start=$(date +%s%N)
        run_variant "$variant"
        echo $(( ($(date +%s%N) - start) / 1000 )) >> "$work/$variant.times"
    done
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
least() { sort -n "$1" | head -1; }
printf '%-16s %12s %12s   (100 runs, %d rounds, microseconds)\n' variant min median "$rounds"
for variant in "${variants[@]}"; do
    printf '%-16s %12d %12d\n' "$variant" "$(least "$work/$variant.times")" "$(median "$work/$variant.times")"
done
ratio() {
    awk -v a="$(least "$work/$1.times")" -v b="$(least "$work/$2.times")" \
        -v c="$(median "$work/$1.times")" -v d="$(median "$work/$2.times")" -v name="$1 / $2" \
        'BEGIN { printf "%-36s min %.2f   median %.2f\n", name, a / b, c / d }'
}
ratio grade-solution bubblewrap
if [ -n "${OLD_GRADER:-}" ]; then
    ratio grade-solution old-grader
    ratio grade-solution-j4 old-grader-j4
fi
if [ -n "${BEFORE_GRADER:-}" ]; then
    ratio grade-solution before
    ratio grade-solution-j4 before-j4
fi
