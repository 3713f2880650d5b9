#!/bin/sh
# tools/install-deps.sh against fake apt-get, dpkg, dpkg-query and id (first on PATH, so nothing
# is installed, whoever runs it): a lock held by another process for a while is waited for, one
# held too long ends in the message that says so, and a failure of another kind ends at once.
# The lock is a flock(1) on a temporary file, which the fake apt-get and dpkg test as apt tests
# its own.
#   tests/tools/install_deps_test.sh
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
holder=""
cleanup() {
  [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/bin"
export FAKE_LOCK="$work/lock" FAKE_CALLS="$work/calls" FAKE_UPDATE_FAILS="$work/update-fails"
: >"$FAKE_LOCK"
cat >"$work/bin/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $*" >>"$FAKE_CALLS"
if [ -e "$FAKE_UPDATE_FAILS" ] && [ "$*" = "update -qq" ]; then
  echo "E: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease" >&2
  exit 100
fi
if ! flock -n "$FAKE_LOCK" true; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 1 (apt-get)" >&2
  exit 100
fi
EOF
cat >"$work/bin/dpkg" <<'EOF'
#!/bin/sh
case $1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) ;;
  --add-architecture)
    echo "dpkg $*" >>"$FAKE_CALLS"
    flock -n "$FAKE_LOCK" true || { echo "dpkg: error: dpkg frontend lock was locked by another process with pid 1" >&2; exit 2; } ;;
esac
EOF
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"  # nothing is installed
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"          # as root
chmod +x "$work/bin/"*
PATH="$work/bin:$PATH"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Holds the lock for the given seconds, in the background: the process that holds it is the one
# to end (the sleep, which keeps the descriptor that flock locked).
hold_lock() {
  (
    exec 9>>"$FAKE_LOCK" >/dev/null 2>&1
    flock 9
    exec sleep "$1"
  ) &
  holder=$!
  while flock -n "$FAKE_LOCK" true; do sleep 0.05; done  # until the holder has it
}
run() {  # run LOCK_WAIT GROUP...: the script's status, its output in $work/out
  wait=$1
  shift
  : >"$FAKE_CALLS"
  status=0
  PIXELGRAPH_LOCK_WAIT=$wait PIXELGRAPH_LOCK_POLL=0.2 "$root/tools/install-deps.sh" "$@" \
    >"$work/out" 2>&1 || status=$?
  return 0
}

# A lock held for two seconds: waited for, then the lists and the packages (the forms group
# needs the i386 architecture, added under the same wait).
hold_lock 2
run 60 forms
wait "$holder"
holder=""
[ "$status" -eq 0 ] || fail "a lock held 2 s: status $status; $(cat "$work/out")"
grep -q "waiting for it (up to 60 s)" "$work/out" || fail "no word of the wait: $(cat "$work/out")"
[ "$(grep -c '^dpkg --add-architecture i386' "$FAKE_CALLS")" -ge 2 ] ||
  fail "dpkg --add-architecture was not tried again: $(cat "$FAKE_CALLS")"
tail -1 "$FAKE_CALLS" | grep -q '^apt-get -o DPkg::Lock::Timeout=[0-9]* install -y' ||
  fail "the install was not the last call: $(cat "$FAKE_CALLS")"
grep -q '^apt-get update -qq$' "$FAKE_CALLS" || fail "no apt-get update: $(cat "$FAKE_CALLS")"

# A lock held longer than the wait allowed: the message, a non-zero status, soon.
hold_lock 30
start=$(date +%s)
run 1 python
kill "$holder"
holder=""
[ "$status" -ne 0 ] || fail "a lock held too long: status 0"
grep -q "still holds the lock of apt or dpkg after 1 s" "$work/out" ||
  fail "no message on giving up: $(cat "$work/out")"
[ $(($(date +%s) - start)) -lt 15 ] || fail "giving up took $(($(date +%s) - start)) s"
grep -q install "$FAKE_CALLS" && fail "installed without the lock: $(cat "$FAKE_CALLS")"

# Any other failure ends at once, with apt's status and without a wait.
: >"$FAKE_UPDATE_FAILS"
run 60 python
rm "$FAKE_UPDATE_FAILS"
[ "$status" -eq 100 ] || fail "a failed update: status $status"
[ "$(grep -c update "$FAKE_CALLS")" -eq 1 ] || fail "a failed update was tried again"
grep -q waiting "$work/out" && fail "waited on a failure that is no lock: $(cat "$work/out")"

[ "$failures" -eq 0 ] && echo "install-deps: every case passed"
exit "$failures"
