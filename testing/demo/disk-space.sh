# Says which of the folders given lies on a disk that is full, and how little room it has
# left: a step that stops on a full disk then says why, not only how it ended. Read by
# run-demo.sh and start-demo.sh. Returns 0 when it said so.
say_if_disk_full() {
  full=1 seen=""
  for dir in "$@"; do
    [ -d "$dir" ] || continue
    mount=$(df -P "$dir" 2>/dev/null | awk 'NR == 2 { print $6 }')
    case " $seen " in *" $mount "*) continue ;; esac
    seen="$seen $mount"
    # A little room is not enough for the next step: 64 KB must still be writable.
    probe="$dir/.pv-room-probe.$$"
    if ! dd if=/dev/zero of="$probe" bs=1024 count=64 2>/dev/null; then
      free=$(df -Pk "$dir" 2>/dev/null | awk 'NR == 2 { print $4 }')
      echo "The disk that holds $dir is full (${free:-0} KB free): make room on it, then run the demo again."
      full=0
    fi
    rm -f "$probe"
  done
  return $full
}
