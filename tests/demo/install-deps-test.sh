#!/bin/sh
# scripts/install-deps.sh against stand-ins of dpkg-query, apt-get, sudo and sleep: each
# case says which packages are missing, how many tries find the package lock held and
# what apt-get answers otherwise; then what the script must print, end with and ask of
# apt-get.
# Usage: install-deps-test.sh SOURCE_DIR
set -u
SRC=$1
WORK=$(mktemp -d /tmp/pv-installdeps.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin"
cat > "$WORK/bin/dpkg-query" <<'FAKE'
#!/bin/sh
for a; do p=$a; done
if grep -qx "$p" "$FAKE_STATE/missing"; then echo "dpkg-query: no packages found matching $p" >&2; exit 1; fi
printf 'install ok installed'
FAKE
cat > "$WORK/bin/apt-get" <<'FAKE'
#!/bin/sh
echo "$*" >> "$FAKE_STATE/calls"
held=$(cat "$FAKE_STATE/held")
if [ "$held" -gt 0 ]; then
  echo $((held - 1)) > "$FAKE_STATE/held"
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
  exit 100
fi
if [ -s "$FAKE_STATE/error" ]; then cat "$FAKE_STATE/error" >&2; exit 100; fi
echo "apt-get's own progress"
FAKE
printf '#!/bin/sh\nexec "$@"\n' > "$WORK/bin/sudo"
printf '#!/bin/sh\nexit 0\n' > "$WORK/bin/sleep"
chmod +x "$WORK/bin/"*

failures=0
# name | missing packages | tries that find the lock held | apt-get's error | status |
# lines the output must hold (;-separated) | lines it must not | apt-get calls expected
while IFS='|' read -r name missing held error status want refuse calls; do
  [ -n "$name" ] || continue
  export FAKE_STATE="$WORK/$name"
  mkdir -p "$FAKE_STATE"
  printf '%s\n' $missing > "$FAKE_STATE/missing"
  echo "$held" > "$FAKE_STATE/held"
  printf '%s' "$error" > "$FAKE_STATE/error"
  : > "$FAKE_STATE/calls"
  PATH="$WORK/bin:$PATH" PV_APT_LOCK_WAIT=20 sh "$SRC/scripts/install-deps.sh" \
    > "$FAKE_STATE/out" 2>&1
  got=$?
  bad() { echo "FAIL [$name]: $*"; cat "$FAKE_STATE/out"; failures=$((failures + 1)); }
  [ "$got" = "$status" ] || bad "ended with $got, not $status"
  old_ifs=$IFS; IFS=';'
  for line in $want; do grep -qF -- "$line" "$FAKE_STATE/out" || bad "no line \"$line\""; done
  for line in $refuse; do grep -qF -- "$line" "$FAKE_STATE/out" && bad "a line \"$line\""; done
  IFS=$old_ifs
  [ "$(cat "$FAKE_STATE/calls" | tr '\n' ';')" = "$calls" ] ||
    bad "apt-get was called as \"$(cat "$FAKE_STATE/calls" | tr '\n' ';')\", not \"$calls\""
  [ "$(grep -c "Waiting for" "$FAKE_STATE/out")" -le 1 ] || bad "the waiting line is repeated"
done <<'CASES'
installed||0||0||Installing;Waiting|
missing|cmake unrtf|0||0|Installing the Debian packages that are missing: cmake unrtf|Waiting;progress|update -qq;install -y -qq cmake unrtf;
lock_freed|cmake|3||0|Waiting for another program;package lock (at most 20 s)|have held|update -qq;update -qq;update -qq;update -qq;install -y -qq cmake;
lock_kept|cmake|99||1|Waiting for another program;has held the package lock for 20 s; nothing was installed||update -qq;update -qq;update -qq;update -qq;update -qq;
other_error|cmake|0|E: Unable to locate package cmake|1|E: Unable to locate package cmake|Waiting|update -qq;
CASES
[ "$failures" -eq 0 ] || exit 1
echo "all cases passed"
