#!/usr/bin/env bash
# The Windows build under wine, run by an unprivileged user (uid 65534, its own wine prefix)
# beside root's wine, on settings files in folders of their own:
#   prefix HOME              makes HOME, owned by that user, with its wine prefix (the fixture)
#   reader HOME BIN          that user may only read the settings file and holds every lock it
#                            can take of it and of its lock file; root's changes still succeed
#                            at once, and the lock file grants others nothing, also after it
#                            was left open to everyone (root's next change mends it)
#   writer HOME BIN          that user may write the settings file too: it may open the lock
#                            file, and a lock it holds there holds off root's writes
#   processes HOME BIN       16 processes of that user change one settings file that they may
#                            write, in a folder they may not (so no lock file can be made);
#                            every write they were told succeeded is in the file (prints the
#                            figures, and what refused the others)
# BIN holds cfghost.exe, reader_lock_holder.exe and the DLLs. Exit 77 (skipped) without root or
# setpriv.
set -euo pipefail
mode=$1
home=$2
if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null; then
  echo "switching to an unprivileged user needs root and setpriv" >&2
  exit 77
fi
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups
  env HOME="$home" WINEPREFIX="$home/wine")

fail() {
  echo "UnprivilegedWine.sh $mode: $*" >&2
  exit 1
}

if [ "$mode" = prefix ]; then
  rm -rf "$home"
  mkdir "$home"
  chown 65534:65534 "$home"
  "${as_nobody[@]}" wineboot --init >/dev/null 2>&1 || true
  "${as_nobody[@]}" wineserver --wait || true
  [ -f "$home/wine/system.reg" ] || fail "no wine prefix was made for uid 65534"
  exit 0
fi

bin=$3
work=$(mktemp -d /tmp/cfp-wine-XXXXXX)
holder=""
stop_holder() {
  if [ -n "$holder" ]; then
    kill -- -"$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
  fi
  holder=""
}
cleanup() {
  stop_holder
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
mkdir "$work/app"
cp "$bin/cfghost.exe" "$bin/reader_lock_holder.exe" "$bin"/*.dll "$work/app/"
chmod -R a+rX "$work/app"
file="Z:$work/s.xml"
cfghost() { wine "$work/app/cfghost.exe" --file "$file" "$@"; }
cfghost_as_nobody() { "${as_nobody[@]}" wine "$work/app/cfghost.exe" --file "$file" "$@"; }
milliseconds() { echo $(($(date +%s%N) / 1000000)); }

# Starts the holder as that user, ends the last one first, and waits until it holds its locks.
start_holder() {
  stop_holder
  setsid "${as_nobody[@]}" wine "$work/app/reader_lock_holder.exe" "$file" \
    >"$work/holder.out" 2>&1 &
  holder=$!
  for _ in $(seq 600); do
    grep -q '^ready' "$work/holder.out" && break
    kill -0 "$holder" 2>/dev/null || break
    sleep 0.1
  done
  held=$(tr -d '\r' <"$work/holder.out")
  [[ $held == *ready* ]] || fail "the holder did not start: $held"
}

# Root's changes beside the holder, then what the holder got and the lock file's mode.
changes_beside_the_reader() {
  local case=$1
  [[ $held == *"settings file: locked for reading"* ]] ||
    fail "$case: the reader holds no lock of the settings file: $held"
  # A change that waited for the reader would fail after 5 s with exit 4.
  for change in "set Net Port 81" "del Net Port" "set Net Port 82"; do
    start=$(milliseconds)
    # shellcheck disable=SC2086
    cfghost $change || fail "$case: '$change' failed beside the reader's locks"
    took=$(($(milliseconds) - start))
    [ "$took" -lt 5000 ] || fail "$case: '$change' took $took ms beside the reader's locks"
    echo "$case: $change: done in $took ms beside the reader's locks"
  done
  [ "$(cfghost get Net Port | tr -d '\r')" = 82 ] || fail "$case: the last change is not in the file"
  [[ $held == *"lock file: no access"* ]] || fail "$case: the reader got at the lock file: $held"
  # wine keeps a file's access list as its mode: the owner's class and everyone's.
  lock_mode=$(stat -c %a "$work/s.xml.lock")
  [ $((8#$lock_mode & 8#007)) = 0 ] ||
    fail "$case: the lock file grants others access: mode $lock_mode"
}

if [ "$mode" = reader ]; then
  cfghost set Net Port 80 || fail "root's first write failed"
  start_holder
  changes_beside_the_reader "a lock file made with the settings file"
  # As an earlier version left it, open to everyone: root's next change mends it.
  chmod 644 "$work/s.xml.lock"
  cfghost set Net Port 80 || fail "root's write beside an open lock file failed"
  start_holder
  changes_beside_the_reader "an open lock file, mended"
  exit 0
fi

if [ "$mode" = writer ]; then
  cfghost set Net Port 80 || fail "root's first write failed"
  # The settings file open to everyone's writes: root's next change lets everyone into the lock
  # file too. A save of the Windows build gives the file the folder's access again, so that is
  # opened once more.
  chmod 666 "$work/s.xml"
  cfghost set Net Port 81 || fail "root's write beside a file open to everyone failed"
  chmod 666 "$work/s.xml"
  lock_mode=$(stat -c %a "$work/s.xml.lock")
  [ "$lock_mode" = 666 ] || fail "the lock file does not let in every writer: mode $lock_mode"
  start_holder
  [[ $held == *"lock file: locked for writing"* ]] ||
    fail "the second writer could not hold the lock file: $held"
  start=$(milliseconds)
  if cfghost set Net Port 82 2>"$work/refused"; then fail "root wrote beside the held lock"; fi
  took=$(($(milliseconds) - start))
  refused=$(tr -d '\r' <"$work/refused")
  [[ $refused == *"locked by another process"* ]] || fail "root's write failed otherwise: $refused"
  [ "$took" -ge 5000 ] || fail "root gave up after $took ms"
  echo "root's write beside the second writer's lock: refused after $took ms: $refused"
  stop_holder
  cfghost set Net Port 82 || fail "root's write after the second writer let go failed"
  exit 0
fi

if [ "$mode" = processes ]; then
  processes=16
  writes=10
  cfghost set Seed Item v || fail "root could not make the settings file"
  rm "$work/s.xml.lock"
  chown 65534:65534 "$work/s.xml"
  if "${as_nobody[@]}" touch "$work/probe" 2>/dev/null; then fail "uid 65534 may write the folder"; fi
  for p in $(seq 0 $((processes - 1))); do
    (
      for i in $(seq 0 $((writes - 1))); do
        if cfghost_as_nobody set "P$p" "I$i" "v$p.$i" >/dev/null 2>>"$work/errors"; then
          echo "P$p.I$i=v$p.$i"
        fi
      done >"$work/acknowledged.$p"
    ) &
  done
  wait
  sort "$work"/acknowledged.* >"$work/acknowledged"
  cfghost dump >"$work/dump.raw" || fail "the settings file does not load after the writes"
  tr -d '\r' <"$work/dump.raw" | sort >"$work/dump"
  acknowledged=$(wc -l <"$work/acknowledged")
  kept=$(comm -12 "$work/acknowledged" "$work/dump" | wc -l)
  attempted=$((processes * writes))
  echo "$processes processes of uid 65534 in a folder they may not write, $attempted writes:" \
    "$acknowledged acknowledged, $kept kept, $((acknowledged - kept)) lost"
  if [ -s "$work/errors" ]; then echo "refused: $(tr -d '\r' <"$work/errors" | sort | uniq -c)"; fi
  [ "$kept" = "$acknowledged" ] || fail "lost: $(comm -23 "$work/acknowledged" "$work/dump")"
  # Every process wrote beside the others: none was refused throughout.
  for p in $(seq 0 $((processes - 1))); do
    [ -s "$work/acknowledged.$p" ] || fail "process $p had no write acknowledged"
  done
  grep -qx "Seed.Item=v" "$work/dump" || fail "root's setting was lost"
  if [ -e "$work/s.xml.lock" ] || [ -e "$work/s.xml.tmp" ]; then
    fail "a lock file or temporary file was made in the folder"
  fi
  exit 0
fi

fail "unknown mode"
