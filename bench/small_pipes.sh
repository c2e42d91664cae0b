#!/usr/bin/env bash
# Times the runs without namespaces (a user namespace whose limit of nested ones is 0, as in a
# container), side by side with a baseline build (5b2715b unless BASELINE names a folder holding
# grade-solution and stress-solution; built once into build/baseline-5b2715b from this
# repository's history): grade-solution on one case whose answer is some 7 MB, on two CPUs shared
# with BUSY (default 2) busy loops, and stress-solution's 200 tries of seed 5 with a runner per
# CPU (its fourth answers 9 MB), as the suite runs it. Each in two settings: the user's pipe
# allowance spent (a helper holds it, as other programs of the same user may: every new pipe
# then gets the kernel's minimum and none may grow) and free; among SLEEPERS (default 400)
# sleeping processes, as under a parallel test suite. Runs as uid BENCH_UID (default 64123,
# whose allowance no other program shares); needs root, hyperfine, setpriv, unshare, taskset and
# Debian's /usr/bin/python3. ROUNDS rounds of RUNS runs, new build first; min and median of each
# with the ratios, then each build's verdict or report in each setting.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/test"
for program in grade-solution stress-solution solve-case; do
    [ -x "$build/$program" ] || { echo "small_pipes.sh: $build/$program is missing; build the test preset" >&2; exit 1; }
done
baseline=${BASELINE:-$root/build/baseline-5b2715b}
. "$root/bench/baseline_build.sh"
build_baseline "$baseline" 5b2715b grade-solution stress-solution
user=${BENCH_UID:-64123}
sleepers=${SLEEPERS:-400}
busy=${BUSY:-2}
rounds=${ROUNDS:-3}
runs=${RUNS:-5}
as_user=(setpriv --reuid "$user" --regid "$user" --clear-groups)

work=$(mktemp -d)
chmod 755 "$work"
helpers=()
cleanup() {
    for helper in "${helpers[@]}"; do kill -- "$helper" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/case"
printf '20\n%s\n' "$(for power in $(seq 0 19); do printf '%d ' $((1 << power)); done)" > "$work/case/.1.in"
"$build/solve-case" < "$work/case/.1.in" > "$work/case/.1.out"
chmod -R a+rX "$work"
echo "the case: $(wc -c < "$work/case/.1.out") bytes of answer"

# Holds every pipe it can make, each grown to 1 MiB, until the next is refused; then says so.
cat > "$work/hold-pipes.py" <<'HOLD'
import fcntl, os, sys, time
held = []
while True:
    read, write = os.pipe()
    os.close(write)
    held.append(read)
    try:
        fcntl.fcntl(read, 1031, 1 << 20)  # F_SETPIPE_SZ
    except OSError:
        break
read, write = os.pipe()
print(f"{len(held)} pipes held; a new pipe gets {fcntl.fcntl(read, 1032)} bytes", flush=True)
time.sleep(3600)
HOLD
# In a process group of their own, ended by its number.
setsid "${as_user[@]}" sh -c "for n in \$(seq $sleepers); do sleep 3600 & done; wait" >/dev/null 2>&1 &
helpers+=(-$!)
for loop in $(seq "$busy"); do
    taskset -c 0,1 "${as_user[@]}" sh -c 'while :; do :; done' >/dev/null 2>&1 &
    helpers+=($!)
done

without_namespaces() {
    echo "${as_user[*]} unshare -Ur sh -c 'echo 0 > /proc/sys/user/max_user_namespaces && cd $work && exec $1'"
}
grading() {
    without_namespaces "taskset -c 0,1 $1/grade-solution --cases $work/case -- $build/solve-case"
}
stressing() {
    without_namespaces "$1/stress-solution --tries 200 --seed 5 $build/solve-case"
}
time_pair() {
    local name=$1 program=$2
    for round in $(seq "$rounds"); do
        hyperfine --style none --ignore-failure --export-csv "$work/$name.$round.csv" --runs "$runs" \
            --command-name "$name" "$($program "$build") > /dev/null 2>&1" \
            --command-name "$name-5b2715b" "$($program "$baseline") > /dev/null 2>&1" >/dev/null
    done
    for which in "$name" "$name-5b2715b"; do
        local rows
        rows=$(for round in $(seq "$rounds"); do grep "^$which," "$work/$name.$round.csv"; done)
        echo "$which $(echo "$rows" | cut -d, -f7 | sort -g | head -n 1) $(echo "$rows" | cut -d, -f4 | sort -g | sed -n "$(((rounds + 1) / 2))p")" >> "$work/figures"
    done
    for folder in "$build" "$baseline"; do
        echo "  $name, $folder: $(eval "$($program "$folder")" 2>/dev/null | head -n 2 | tr "\n" " " | cut -c1-160 || true)"
    done
}
time_setting() {
    time_pair "grade-$1" grading
    time_pair "stress-$1" stressing
}

time_setting free
"${as_user[@]}" /usr/bin/python3 "$work/hold-pipes.py" > "$work/held" &
helpers+=($!)
while [ ! -s "$work/held" ]; do
    kill -0 "${helpers[-1]}" 2>/dev/null || { echo "small_pipes.sh: the pipe holder ended" >&2; exit 1; }
    sleep 0.1
done
echo "the allowance of uid $user: $(cat "$work/held")"
time_setting spent

echo
printf '%-24s %12s %12s\n' "program-allowance" "min (s)" "median (s)"
while read -r name smallest middle; do
    printf '%-24s %12.3f %12.3f\n' "$name" "$smallest" "$middle"
done < "$work/figures"
figure() { awk -v name="$1" -v column="$2" '$1 == name { print $column }' "$work/figures"; }
for name in grade-free stress-free grade-spent stress-spent; do
    echo "$name / $name-5b2715b: $(awk -v a="$(figure "$name" 2)" -v b="$(figure "$name-5b2715b" 2)" 'BEGIN { printf "%.2f", a / b }')x by min, $(awk -v a="$(figure "$name" 3)" -v b="$(figure "$name-5b2715b" 3)" 'BEGIN { printf "%.2f", a / b }')x by median"
done
