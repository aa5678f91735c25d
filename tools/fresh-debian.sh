#!/usr/bin/env bash
# Shows that the README's set-up works on a bare Debian 12: builds a minimal bookworm root with
# debootstrap (minbase, with only make and git added) from this machine's own Debian mirror, clones
# the tree's committed HEAD into it, mounts what a real machine has, and runs COMMAND there as root,
# in the clone, with a clean environment. It says how long each phase took, and unmounts everything
# at the end, also when it fails or is stopped.
#
# With --running NAME SECONDS, COMMAND passes when a program NAME that it starts is still running
# SECONDS seconds later (then everything in the root is stopped), and fails when COMMAND ends
# first: `make run` ends only when the program does.
#
# The root is ROOT (absent or empty; kept afterwards, to look into), else a temporary folder under
# PARENT (the tree's build/ unless given), removed afterwards.
# Usage: tools/fresh-debian.sh [--root ROOT | --in PARENT] [--running NAME SECONDS] COMMAND...
#   e.g. tools/fresh-debian.sh --root /tmp/fresh-debian-test make test
#        tools/fresh-debian.sh --running korvalla-editor 30 env QT_QPA_PLATFORM=offscreen make run
set -euo pipefail
say() { echo "fresh-debian: $*" >&2; }
[ "$(id -u)" -eq 0 ] || { say "run it as root: debootstrap, mount and chroot need it"; exit 1; }
# In a mount namespace of its own, the root's mounts are seen by nothing outside (a `make clean`
# removing the build folder cannot reach the host's /dev through them), and they go with the
# namespace even where the script is killed before it can unmount them.
[ -n "${FRESH_DEBIAN_UNSHARED:-}" ] || FRESH_DEBIAN_UNSHARED=1 exec unshare --mount --propagation private "$0" "$@"
tree=$(cd "$(dirname "$0")/.." && pwd)
release=bookworm
root='' parent=$tree/build program='' seconds=0 keep=true
while [ $# -gt 0 ]; do
  case $1 in
    --root) root=$2; shift 2 ;;
    --in) parent=$2; shift 2 ;;
    --running) program=$2 seconds=$3; shift 3 ;;
    --) shift; break ;;
    -*) say "unknown option $1"; exit 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { sed -n '/^# Usage:/,/^set /{/^set /d; s/^# //; p}' "$0" >&2; exit 2; }

# The mirror that this machine's apt takes bookworm (or else its own release) from: no address
# of a registry is written here, so the root is fetched as the machine's own packages are.
own_release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ "$own_release" != "$release" ] || own_release=''
mirror=$("$tree/tools/source-archives.sh" --mirror "$release" ||
         { [ -n "$own_release" ] && "$tree/tools/source-archives.sh" --mirror "$own_release"; }) || {
  say "this machine's apt configuration (/etc/apt/sources.list, sources.list.d/*.list or *.sources) names no"
  say "Debian mirror for $release${own_release:+ or $own_release}: there is nowhere to fetch a root from"
  exit 1
}

if [ -n "$root" ]; then
  mkdir -p "$root"
  [ -z "$(ls -A "$root")" ] || { say "$root is not empty: a fresh root needs an empty folder"; exit 1; }
else
  mkdir -p "$parent"
  root=$(mktemp -d "$parent/fresh-debian.XXXXXX")
  keep=false
fi
root=$(realpath "$root")
chmod 755 "$root"  # as a system's / is: apt's own user must reach its lists

elapsed() { local s=$((SECONDS - $1)); printf '%dm%02ds' $((s / 60)) $((s % 60)); }
# The processes whose root is the fresh root: what COMMAND started and left running.
in_root_pids() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && echo "${p#/proc/}"
  done
  return 0
}
stop_root_processes() {
  local pids tries=0
  pids=$(in_root_pids)
  [ -n "$pids" ] || return 0
  kill $pids 2>/dev/null || true
  while [ -n "$(in_root_pids)" ] && [ $tries -lt 10 ]; do sleep 0.5; tries=$((tries + 1)); done
  pids=$(in_root_pids)
  [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
}
# Each long phase runs in the background and is waited for, so that a signal is acted on at once
# (bash would act on it only once a foreground command ended).
child=''
in_background() {
  "$@" &
  child=$!
  wait "$child"
}
cleanup() {
  local status=$? mounts
  trap - EXIT INT TERM HUP
  [ -z "$child" ] || kill "$child" 2>/dev/null || true
  # What runs in the root holds its mounts; then every mount under the root, the deepest first
  # (including any that COMMAND made).
  stop_root_processes
  awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts | sort -r |
    while read -r mount; do umount "$mount" 2>/dev/null || umount -l "$mount"; done
  mounts=$(awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts)
  if [ -n "$mounts" ]; then
    say "still mounted, left in place: $mounts"
    status=1
  elif ! $keep; then
    rm -rf --one-file-system "$root"
  fi
  exit $status
}
trap cleanup EXIT
trap 'say "interrupted"; exit 130' INT
trap 'say "stopped (TERM)"; exit 143' TERM
trap 'say "stopped (HUP)"; exit 129' HUP

"$tree/tools/install-deps.sh" fresh

say "building a $release root in $root from $mirror"
start=$SECONDS
in_background debootstrap --variant=minbase --include=make,git "$release" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
  tail -20 "$root.debootstrap.log" >&2
  say "debootstrap failed after $(elapsed $start) (above, the end of $root.debootstrap.log)"
  exit 1
}
rm -f "$root.debootstrap.log"
say "debootstrap took $(elapsed $start)"

# apt's archives as an installed Debian 12 has them, the machine's own: the release, its updates
# and its security archive (debootstrap names only the release, whose browsers are older).
archives=$("$tree/tools/source-archives.sh" --binary "$release")
[ -z "$archives" ] || printf '%s\n' "$archives" >"$root/etc/apt/sources.list"
# What an installed machine has besides its packages: names for itself and the network's, and the
# certificate authorities that its network asks it to trust (one that inspects TLS has its own),
# which ca-certificates takes in once a package brings it.
cp /etc/resolv.conf "$root/etc/resolv.conf"
if [ -d /usr/local/share/ca-certificates ]; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi
[ -s "$root/etc/hosts" ] || printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
# Only what is committed: a clone of the work tree's HEAD.
git clone --quiet --no-hardlinks "$tree" "$root/root/korvalla-editor"
say "cloned $(git -C "$root/root/korvalla-editor" log -1 --format='%h %s' | cut -c1-80)"

mount_in() {  # mount_in FOLDER MOUNT-ARGUMENT...
  mkdir -p "$root$1"
  mount "${@:2}" "$root$1"
}
mount_in /proc -t proc proc
mount_in /sys -t sysfs sysfs
mount_in /dev --bind /dev
mount_in /dev/pts --bind /dev/pts
mount_in /dev/shm -t tmpfs -o mode=1777,nosuid,nodev tmpfs
mount_in /run -t tmpfs -o mode=755,nosuid,nodev tmpfs
mount_in /tmp -t tmpfs -o mode=1777,nosuid,nodev tmpfs

# A login's environment, not this shell's: nothing of the host's set-up leaks in.
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash LANG=C.UTF-8 \
    TERM="${TERM:-dumb}" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c 'cd /root/korvalla-editor && exec "$@"' _ "$@"
}

say "running $* in the root"
start=$SECONDS
status=0
if [ -z "$program" ]; then
  in_background in_root "$@" || status=$?
else
  in_root "$@" &
  command_pid=$! child=$!
  since=''
  while kill -0 "$command_pid" 2>/dev/null; do
    found=''
    for pid in $(in_root_pids); do
      [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "${program:0:15}" ] && found=$pid
    done
    if [ -z "$found" ]; then
      since=''
    elif [ -z "$since" ]; then
      since=$SECONDS
      say "$program started after $(elapsed $start)"
    elif [ $((SECONDS - since)) -ge "$seconds" ]; then
      break
    fi
    sleep 1
  done
  if kill -0 "$command_pid" 2>/dev/null; then
    say "$program still runs after $seconds s: it started; stopping it"
    stop_root_processes
    wait "$command_pid" || true
  else
    wait "$command_pid" || status=$?
    say "$* ended (exit $status) without $program having run $seconds s"
    [ "$status" -ne 0 ] || status=1
  fi
fi
say "$* took $(elapsed $start) and $([ $status -eq 0 ] && echo passed || echo "failed (exit $status)")"
exit $status
