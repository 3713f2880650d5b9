#!/bin/sh
# Installs, as root from Debian's archive, every package of the given groups that the machine
# lacks; a group is a list tools/packages/GROUP.txt. Without groups, every list. Does nothing
# when all are present, so a user who is not root can run it once the packages are there.
# When another package manager (an unattended upgrade, a second install) holds the locks of apt
# or dpkg, it waits for them, up to PIXELGRAPH_LOCK_WAIT seconds in all (default 900), then
# gives up with a message.
#   tools/install-deps.sh [GROUP...]     e.g. tools/install-deps.sh octave demo
set -eu
lock_wait=${PIXELGRAPH_LOCK_WAIT:-900}
case $lock_wait in
  '' | *[!0-9]*) echo "install-deps: PIXELGRAPH_LOCK_WAIT should be a number of seconds" >&2; exit 2 ;;
esac
lock_poll=${PIXELGRAPH_LOCK_POLL:-5}  # seconds between tries (the test makes it short)
lock_deadline=$(($(date +%s) + lock_wait))
# What apt and dpkg say when another process holds their lock.
lock_held='Could not get lock|Unable to lock|Unable to acquire the dpkg frontend lock|locked by another process'

# Runs a command of apt or dpkg (its output shown as it comes), and runs it again every
# lock_poll seconds while it fails because another process holds one of their locks, until the
# deadline; a failure for any other reason ends at once with the command's status.
with_lock_wait() {
  transcript=$(mktemp)
  waiting=""
  while :; do
    # Once the wait is announced, the lock's own message is not repeated at every try.
    { "$@" 2>&1 && echo 0 >"$transcript.status" || echo $? >"$transcript.status"; } |
      tee "$transcript" | { grep -vE "${waiting:+$lock_held|}^$" || true; }
    status=$(cat "$transcript.status")
    [ "$status" -eq 0 ] && break
    grep -qE "$lock_held" "$transcript" || break
    if [ "$(date +%s)" -ge "$lock_deadline" ]; then
      echo "install-deps: another package manager still holds the lock of apt or dpkg after" \
        "${lock_wait} s (above); let it finish and run this again, or set PIXELGRAPH_LOCK_WAIT" \
        "to wait longer" >&2
      status=75
      break
    fi
    [ -n "$waiting" ] || echo "install-deps: another package manager holds the lock of apt or dpkg;" \
      "waiting for it (up to ${lock_wait} s)" >&2
    waiting=1
    sleep "$lock_poll"
  done
  rm -f "$transcript" "$transcript.status"
  return "$status"
}

# The time left before the deadline, for apt-get's own wait on dpkg's lock.
seconds_left() {
  left=$((lock_deadline - $(date +%s)))
  [ "$left" -gt 0 ] && echo "$left" || echo 0
}
cd "$(dirname "$0")/packages"
lists=""
for group in "$@"; do
  [ -f "$group.txt" ] || { echo "install-deps: no group $group (tools/packages/$group.txt)" >&2; exit 2; }
  lists="$lists $group.txt"
done
[ -n "$lists" ] || lists=$(echo ./*.txt)
# shellcheck disable=SC2086
packages=$(cat $lists | sed 's/#.*//' | tr -s ' \t\n' ' ')
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: run as root to install:$missing" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# A package of another architecture (NAME:i386) needs that architecture known to dpkg.
for arch in $(printf '%s\n' $missing | sed -n 's/^[^:]*:\(.*\)$/\1/p' | sort -u); do
  dpkg --print-architecture | grep -qx "$arch" || dpkg --print-foreign-architectures |
    grep -qx "$arch" || with_lock_wait dpkg --add-architecture "$arch"
done
with_lock_wait apt-get update -qq
# shellcheck disable=SC2086
with_lock_wait apt-get -o DPkg::Lock::Timeout="$(seconds_left)" install -y -qq \
  --no-install-recommends $missing
