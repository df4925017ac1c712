#!/bin/bash
# Many-objects benchmark (make bench-objects): a generated tree of many small files in many directories (by
# default 1,000,000 objects: 100,000 directories ten below each, five levels deep, and 900,000 files of 0 to
# 2 KiB) backed up with vrkc to the loopback test server, then restored whole by the server-driven path and by
# the query path, each restored tree compared with the tree; between backup and restores an unchanged
# incremental. Then a second tree of 100,000 objects is backed up, archived and its archive copies deleted again
# (a run at two sizes shows whether the deletion's time stays linear in the copies). Prints per case
# the time, the objects per second and the peak memory of client and test server, so that a run at two sizes
# shows how memory grows with the tree.
# Usage: bench/objects.sh BUILD_DIR
# Environment: VRK_OBJ_DIRS directories (default 100000), VRK_OBJ_FILES files (default 900000),
#              VRK_OBJ_ARCHIVE objects of the archived tree (default 100000; 0: no archive cases),
#              VRK_OBJ_TMP where the temporary directory goes (default $TMPDIR or /tmp).
set -u

build=$(cd "${1:-build-bench}" 2>/dev/null && pwd) || { echo "objects: no build directory ${1:-}" >&2; exit 1; }
dirs=${VRK_OBJ_DIRS:-100000}
files=${VRK_OBJ_FILES:-900000}
archived=${VRK_OBJ_ARCHIVE:-100000}
server=$build/tools/testsrv/vrktestsrv
client=$build/programs/vrkc
kit=$build/bench/e2ekit
for f in "$server" "$client" "$kit" "$build/vrcameng.txt" /usr/bin/time; do
    [ -e "$f" ] || { echo "objects: $f is missing (make bench-build, make deps)" >&2; exit 1; }
done

base=${VRK_OBJ_TMP:-${TMPDIR:-/tmp}}
# The tree, the server's state and one restored copy at once: about 4 KiB a directory and 1 KiB a file for
# each of them, and the inodes for three trees.
need_kib=$(((dirs * 4 + files * 2) * 3 + archived * 4 + 1024 * 1024))
free_kib=$(df -Pk "$base" | awk 'NR == 2 { print $4 }')
free_inodes=$(df -Pi "$base" | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -lt "$need_kib" ] || [ "$free_inodes" -lt $(((dirs + files) * 3 + archived)) ]; then
    echo "objects: $base has $((free_kib / 1024)) MiB and $free_inodes inodes free; too little for the tree" >&2
    exit 1
fi
tmp=$(mktemp -d "$base/vrkobj.XXXXXX") || exit 1
. "$(dirname "$0")/vrkserver.sh"
cleanup() {
    stop_server
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' HUP INT PIPE TERM

tree=$tmp/tree
echo "objects: generating $dirs directories and $files files in $tmp"
"$kit" wide "$tree" "$dirs" "$files" 23 || exit 1
objects=$(find "$tree" | wc -l)
echo "objects: $objects objects, $(du -sb "$tree" | cut -f1) bytes"
# The archived tree: a tenth of its objects directories, ten below each.
archtree=$tmp/archtree
if [ "$archived" -gt 0 ]; then
    "$kit" wide "$archtree" $((archived / 10)) $((archived - archived / 10)) 29 || exit 1
    archobjects=$(find "$archtree" | wc -l)
    echo "objects: $archobjects objects to archive"
fi
echo "objects: machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)"

password=bench-$$
vrk_setup
printf 'DEFINE COPYGROUP BENCH BENCHSET STANDARD TYPE ARCHIVE\nACTIVATE POLICYSET BENCH BENCHSET\n' >>"$tmp/init.txt"
mkdir -p "$tmp/work"
server_on "$tmp/state"
# options STANZA_LINES: the option files, with the given further lines in the server stanza.
options() {
    server_stanza
    printf ' VIRTUALMOUNTPOINT %s\n VIRTUALMOUNTPOINT %s\n LARGECOMMBUFFERS YES\n TCPWINDOWSIZE 2048\n' \
        "$tree" "$archtree" >>"$tmp/dir/vrk.sys"
    printf ' TXNBYTELIMIT 2097152\n%s' "$1" >>"$tmp/dir/vrk.sys"
}

# timed CASE COMMAND...: runs vrkc from a scratch working directory under /usr/bin/time -v; records its wall
# time, its peak memory and the test server's peak during the case (VmHWM, which is set back to the server's
# present size before the case; where the kernel cannot do that, the peak so far).
results=$tmp/results
: >"$results"
timed() {
    local name=$1
    shift
    local t0 t1 rc
    echo 5 >"/proc/$srvpid/clear_refs" 2>/dev/null
    t0=$(date +%s.%N)
    (cd "$tmp/work" && /usr/bin/time -v -o "$tmp/time.out" "$client" "$@" -password="$password" </dev/null \
        >"$tmp/$name.out" 2>&1)
    rc=$?
    t1=$(date +%s.%N)
    if [ $rc -ne 0 ]; then
        echo "objects: $name failed with status $rc:" >&2
        tail -n 20 "$tmp/$name.out" >&2
        exit 1
    fi
    local ckib skib secs
    ckib=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$tmp/time.out")
    skib=$(awk '/VmHWM/ { print $2 }' "/proc/$srvpid/status" 2>/dev/null)
    secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }')
    echo "$name $secs $ckib ${skib:-0}" >>"$results"
    printf '  %-18s %9.1f s\n' "$name" "$secs"
}
same() {
    if ! diff -r --no-dereference "$tree" "$1" >"$tmp/diff.out" 2>&1; then
        echo "objects: $2: the restored tree differs from the tree:" >&2
        head -n 20 "$tmp/diff.out" >&2
        exit 1
    fi
    rm -rf "$1"
}

options ""
timed backup incremental "$tree"
timed unchanged incremental "$tree"
timed restore-stream restore "$tree/*" "$tmp/restored/" -subdir=yes -replace=all
same "$tmp/restored" restore-stream
options " TESTFLAGS DISABLENQR
"
timed restore-query restore "$tree/*" "$tmp/restored/" -subdir=yes -replace=all
same "$tmp/restored" restore-query
if [ "$archived" -gt 0 ]; then
    options ""
    # Backed up first, as a tree that is also archived is: its archive copies come after as many other rows.
    (cd "$tmp/work" && "$client" incremental "$archtree" -password="$password" </dev/null >"$tmp/archtree.out" 2>&1) ||
        { echo "objects: the backup of the archived tree failed:" >&2; tail -n 20 "$tmp/archtree.out" >&2; exit 1; }
    timed archive archive "$archtree/*" -subdir=yes
    timed delete-archive delete archive "$archtree/*" -subdir=yes -noprompt
    deleted=$(grep -c '^Deleting-->' "$tmp/delete-archive.out")
    if [ "$deleted" -ne "$archobjects" ]; then
        echo "objects: delete-archive deleted $deleted of the $archobjects archive copies" >&2
        exit 1
    fi
fi
stop_server
if grep -q . "$tmp/log/vrkerror.log" 2>/dev/null; then
    echo "objects: the client's error log is not empty:" >&2
    head -n 20 "$tmp/log/vrkerror.log" >&2
    exit 1
fi

echo
echo "objects: $objects objects in $((dirs + 1)) directories; every restored tree equal to the tree"
[ "$archived" -gt 0 ] && echo "objects: $archobjects objects archived, and every archive copy deleted"
printf '%-18s %9s %10s %12s %12s\n' case seconds objects/s client-MiB server-MiB
# The archive cases count the archived tree's objects.
awk -v n="$objects" -v a="${archobjects:-0}" '{ m = ($1 ~ /archive/) ? a : n
    printf "%-18s %9.1f %10.0f %12.1f %12.1f\n", $1, $2, ($2 > 0 ? m / $2 : 0), $3 / 1024, $4 / 1024 }' "$results"
