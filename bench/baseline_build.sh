# Sourced by the benchmark scripts that time this build beside an older one: build_baseline
# FOLDER COMMIT TARGET... builds TARGET... of COMMIT (with the run init they need) into FOLDER
# once, from `git archive` of this repository, unless FOLDER holds them already.
build_baseline() {
    local folder=$1 commit=$2
    shift 2
    local target missing=false
    for target in "$@"; do
        [ -x "$folder/$target" ] || missing=true
    done
    $missing || return 0
    echo "== building $* of $commit into $folder"
    local sources
    sources=$(mktemp -d)
    git -C "$root" archive "$commit" | tar -x -C "$sources"
    cmake -S "$sources" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$folder" --target "$@" run-init >/dev/null
    rm -rf "$sources"
}
