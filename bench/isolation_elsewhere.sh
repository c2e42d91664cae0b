#!/usr/bin/env bash
# Which guarantee holds where, seen rather than derived: grade-solution --check-isolation and a
# few gradings that need the control groups (children the kernel reaps, memory, a fork bomb,
# memory outside the resident sets) on a stock Debian 12 booted in qemu (under KVM where the CPU
# allows it): cgroup v2 only, as systemd mounts it, as root and as an ordinary user in a login
# session, as that user under systemd-run --user --scope -p Delegate=yes, and as root in a podman
# container with the engine's defaults (its seccomp profile and capabilities are Docker's);
# and in a chroot of this machine, as root. The container runs inside the machine: on this kind
# of machine (v1 controllers, v2 with one) the engine's runtime either refuses the hierarchy or
# makes groups in every v1 hierarchy, the memory one too, which is not ours to touch.
# Optionally the grading tests of the suite inside the machine (SUITE=1). Each part skips with
# its reason where what it needs is missing; everything it prints goes to WORK/report.txt too.
#
# Usage: bench/isolation_elsewhere.sh [vm] [chroot]   (both without arguments)
# Needs root, mmdebstrap and Debian's mirror through apt (the roots are built once into WORK, by
# default /var/tmp/isolation-elsewhere); for the machine qemu-system-x86_64 and mkfs.ext4
# (/dev/kvm too, for speed). Build the test preset first.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$source_dir/build/test}"
work="${WORK:-/var/tmp/isolation-elsewhere}"
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(vm chroot)
mkdir -p "$work"
exec > >(tee "$work/report.txt") 2>&1

skip() { echo "== $1: skipped: $2"; }
for program in grade-solution solve-case gen-cases tests/fixture_adversary; do
    [ -x "$build/$program" ] || { echo "isolation_elsewhere.sh: $build/$program is missing; build the test preset" >&2; exit 1; }
done
if [ "$(id -u)" != 0 ]; then
    for part in "${parts[@]}"; do skip "$part" "needs root (to build a root and to chroot)"; done
    exit 0
fi

# The cases: a folder outside /tmp, as a setter keeps it.
cases="$work/cases"
if [ ! -e "$cases/.16.in" ]; then
    mkdir -p "$cases"
    (cd "$cases" && "$build/gen-cases" > /dev/null)
fi

# A Debian 12 root with systemd, logind and a user manager, the programs' libraries and python3;
# its own kernel and initramfs boot the machine.
root="$work/root"
make_root() {
    [ -e "$root/.complete" ] && return 0
    command -v mmdebstrap > /dev/null || return 1
    rm -rf "$root"
    mmdebstrap --variant=important \
        --include=systemd,systemd-sysv,dbus,dbus-user-session,libpam-systemd,linux-image-amd64,python3,libyaml-0-2,libzip4,libdeflate0,libuuid1,libbz2-1.0,libssl3,zlib1g,libseccomp2,procps,time \
        bookworm "$root" > "$work/mmdebstrap.log" 2>&1 || { tail "$work/mmdebstrap.log"; return 1; }
    # podman for the container, with the container's own root as a tarball beside it.
    chroot "$root" sh -c 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q podman' \
        >> "$work/mmdebstrap.log" 2>&1 || echo "(no podman in the machine: the container is left out)"
    mmdebstrap --variant=minbase \
        --include=python3,libyaml-0-2,libzip4,libdeflate0,libuuid1,libbz2-1.0,libssl3,zlib1g,libseccomp2,procps \
        bookworm "$root/var/lib/container.tar" >> "$work/mmdebstrap.log" 2>&1 ||
        rm -f "$root/var/lib/container.tar"
    touch "$root/.complete"
}

# The build at the same path inside, so that the tests find their programs where CMake put them;
# without the objects and libraries. The cases and the scripts below beside it.
install_programs() {
    rm -rf "$root$build" && mkdir -p "$root$build"
    (cd "$build" && find . -name '*.[oa]' -prune -o -name CMakeFiles -prune -o -type f -print0 |
        cpio -0pdm --quiet "$root$build")
    rm -rf "$root/srv/cases" && cp -a "$cases" "$root/srv/cases"
    chmod -R a+rX "$root/srv/cases" "$root${build%%/build/*}" 2> /dev/null || true
}

# What each way of calling runs: who it is, where it stands, the one line per guarantee and the
# gradings; WHO names it in the output, RUN (if set) comes before each grade-solution, as a
# setter would type it.
write_checks() {
    cat > "$1" << EOF
#!/bin/bash
build='$build'
EOF
    cat >> "$1" << 'EOF'
cases=/srv/cases
adversary="$build/tests/fixture_adversary"
echo "--- $WHO: $(id -un), cgroup $(cut -d: -f3 /proc/self/cgroup | tr '\n' ' ')"
[ -r /sys/fs/cgroup/cgroup.controllers ] && echo "v2 controllers: $(cat /sys/fs/cgroup/cgroup.controllers)"
[ -n "$RUN" ] && echo "under $RUN: cgroup $($RUN cat /proc/self/cgroup | cut -d: -f3)"
own=/sys/fs/cgroup$(sed -n 's/^0:://p' /proc/self/cgroup)
[ -r "$own/cgroup.subtree_control" ] && echo "own group's subtree_control: $(cat "$own/cgroup.subtree_control")"
cd /
$RUN "$build/grade-solution" --check-isolation
echo "(check-isolation: exit $?)"
grading() {
    local what="$1"; shift
    local options=()
    while [ "$1" != -- ]; do options+=("$1"); shift; done
    shift
    local output
    output=$($RUN "$build/grade-solution" --cases "$cases" --case 16 "${options[@]}" -- "$@" 2> "$errors")
    local status=$?
    echo "$what: $(echo "$output" | head -1) (exit $status)"
    sed 's/^/    stderr: /' "$errors"
}
errors=$(mktemp)
grading "the model" -- "$build/solve-case"
grading "children the kernel reaps, 1 s" --time-limit 1 -- "$adversary" reaped-burners 100
grading "a child touching 100 MiB, 64 MiB" --memory-limit 64 -- "$adversary" toucher 100
grading "a fork bomb, 8 processes" --process-limit 8 -- "$adversary" bomb
grading "a fork bomb, the default 64" -- "$adversary" bomb
for kind in sysv-shm socket-queues memfds; do
    grading "256 MiB in $kind, 64 MiB" --memory-limit 64 --time-limit 5 -- "$adversary" hold-outside $kind 256
done
if [ -n "$SUITE" ]; then
    # Outside /tmp, as a setter's folders are; open to the tests' runs as nobody.
    scratch=$(mktemp -d /var/tmp/suite.XXXXXX)
    chmod 1777 "$scratch"
    cd "$scratch"
    echo "--- $WHO: the run groups' and the grading tests"
    TMPDIR="$scratch" $RUN timeout "${SUITE_SECONDS:-600}" "$build/tests/program_tests" --gtest_brief=1 \
        --gtest_filter='*RunnerTest*:GradeSolutionIsolation.*:RunSession.*:RunStack.*:RunEnvironment.*' 2>&1
    cd / && rm -rf "$scratch"
fi
EOF
    chmod 755 "$1"
}

# The machine's side: a PAM service that opens a logind session (a login's group,
# user.slice/user-N.slice/session-M.scope), the unit that runs the checks at boot and powers off.
vm() {
    # A /dev/kvm on a CPU without virtualisation extensions (a machine that is itself virtual,
    # without nested virtualisation) takes the guest and never runs it: qemu's emulator then,
    # some ten times slower, which the checks' CPU-time limits do not mind.
    local accel=(-accel tcg,thread=multi)
    if [ -w /dev/kvm ] && grep -qwE 'vmx|svm' /proc/cpuinfo; then
        accel=(-enable-kvm -cpu host)
    else
        echo "(no KVM here: /dev/kvm $([ -e /dev/kvm ] && echo "exists, but the CPU has no vmx or svm" || echo "is missing"); qemu emulates the machine)"
    fi
    command -v qemu-system-x86_64 > /dev/null || { skip vm "no qemu-system-x86_64 (Debian's qemu-system-x86)"; return; }
    command -v mkfs.ext4 > /dev/null || { skip vm "no mkfs.ext4 (e2fsprogs)"; return; }
    make_root || { skip vm "cannot build a Debian 12 root with mmdebstrap"; return; }
    install_programs
    write_checks "$root/usr/local/bin/isolation-checks"
    printf 'auth required pam_permit.so\naccount required pam_permit.so\nsession required pam_systemd.so\n' \
        > "$root/etc/pam.d/isolation-session"
    cat > "$root/usr/local/sbin/isolation-machine" << EOF
#!/bin/bash
exec > /dev/ttyS1 2>&1
export SUITE='${SUITE:-}' SUITE_SECONDS='${SUITE_SECONDS:-}'
build='$build'
EOF
    cat >> "$root/usr/local/sbin/isolation-machine" << 'EOF'
echo "=== stock Debian 12 in qemu: $(uname -r), $(systemctl --version | head -1)"
grep cgroup /proc/mounts
id judge > /dev/null 2>&1 || useradd -m -s /bin/bash judge
uid=$(id -u judge)
loginctl enable-linger judge
for attempt in $(seq 100); do [ -S /run/user/$uid/bus ] && break; sleep 0.2; done
session() { # USER WHO COMMAND: COMMAND in a logind session of USER's own
    local user="$1" who="$2"; shift 2
    systemd-run --quiet --wait --pipe -p PAMName=isolation-session -p User="$user" \
        -E WHO="$who" -E SUITE="$SUITE" -E RUN="${RUN:-}" -E XDG_RUNTIME_DIR=/run/user/$(id -u "$user") -- "$@"
}
session root "root, in a login session" /usr/local/bin/isolation-checks
session judge "an ordinary user, in a login session" /usr/local/bin/isolation-checks
RUN="systemd-run --user --quiet --scope -p Delegate=yes" \
    session judge "the user under systemd-run --user --scope -p Delegate=yes" /usr/local/bin/isolation-checks
if command -v podman > /dev/null && [ -e /var/lib/container.tar ]; then
    echo "=== a podman container ($(podman --version)), rootful, the engine's defaults"
    podman import /var/lib/container.tar localhost/isolation > /dev/null 2>&1
    podman run --rm --pull=never -e WHO="root in a container" \
        -v "$(dirname /usr/local/bin/isolation-checks):/checks:ro" -v /srv/cases:/srv/cases:ro \
        -v "${build%%/build/*}:${build%%/build/*}:ro" localhost/isolation /checks/isolation-checks ||
        echo "(podman run failed: $?)"
else
    echo "=== no podman in the machine: the container is left out"
fi
echo "=== done"
systemctl poweroff --no-block
EOF
    chmod 755 "$root/usr/local/sbin/isolation-machine"
    cat > "$root/etc/systemd/system/isolation-machine.service" << 'EOF'
[Unit]
Description=The isolation checks
After=multi-user.target systemd-logind.service
[Service]
Type=oneshot
ExecStart=/usr/local/sbin/isolation-machine
[Install]
WantedBy=multi-user.target
EOF
    ln -sf /etc/systemd/system/isolation-machine.service \
        "$root/etc/systemd/system/multi-user.target.wants/isolation-machine.service"
    echo '/dev/vda / ext4 defaults 0 1' > "$root/etc/fstab"
    echo isolation > "$root/etc/hostname"
    local image="$work/machine.img"
    rm -f "$image"
    mkfs.ext4 -q -F -d "$root" "$image" 6G
    local kernel initrd
    kernel=$(ls "$root"/boot/vmlinuz-* | tail -1)
    initrd=$(ls "$root"/boot/initrd.img-* | tail -1)
    rm -f "$work/console.log" "$work/checks.log"
    # No network device: the machine reaches nothing.
    timeout "${MACHINE_SECONDS:-2400}" qemu-system-x86_64 "${accel[@]}" -smp "${MACHINE_CPUS:-4}" -m 4096 \
        -kernel "$kernel" -initrd "$initrd" -append "root=/dev/vda rw console=ttyS0 quiet" \
        -drive "file=$image,format=raw,if=virtio" -nic none -display none -no-reboot \
        -serial "file:$work/console.log" -serial "file:$work/checks.log" ||
        echo "(the machine did not power off by itself: $?)"
    tr -d '\r' < "$work/checks.log"
}

# A chroot as it is usually set up (its own /proc, the machine's /sys and /dev), as root.
chroot_part() {
    make_root || { skip chroot "cannot build a Debian 12 root with mmdebstrap"; return; }
    install_programs
    write_checks "$root/usr/local/bin/isolation-checks"
    echo "=== a chroot of this machine, as root"
    unshare -m --propagation private sh -c '
        root="$1"
        mount -t proc proc "$root/proc" && mount --rbind /sys "$root/sys" && mount --rbind /dev "$root/dev" &&
        mount -t tmpfs tmpfs "$root/tmp" &&
        WHO="root in a chroot" chroot "$root" /usr/local/bin/isolation-checks' sh "$root"
}

for part in "${parts[@]}"; do
    case "$part" in
    vm) vm ;;
    chroot) chroot_part ;;
    *) echo "isolation_elsewhere.sh: unknown part $part (vm, chroot)" >&2; exit 2 ;;
    esac
done
