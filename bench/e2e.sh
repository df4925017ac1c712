#!/bin/bash
# End-to-end benchmark (make bench-e2e): backup, unchanged incremental and restore of four generated tree shapes
# with vrkc against the loopback test server, once with the client's option defaults against the test server as
# it comes and once with the options for a fast network, side by side with the same work done by rsync (to an
# rsync daemon on 127.0.0.1), borg and restic (local repositories), the raw limit (tar of the tree into a
# loopback TCP sink) and find -newer. Prints per shape the medians with throughput and the peak memory of client
# and server, the ratios the speed and memory goals are judged by, and a last summary of every goal.
#
# Shapes (VRK_E2E_SHAPES, default "mixed many small huge"); the small sizes are the default, VRK_E2E_SIZE=full
# the full ones; every size can be set alone:
#   mixed  the benchmark tree: small, medium and four large files        VRK_E2E_MIB (64; full 2048)
#   many   files of 0 to 64 KiB in directories, plus large files         VRK_E2E_MANY_FILES (2000; 100000),
#          (VRK_E2E_MANY_LARGE of VRK_E2E_MANY_LARGE_MIB MiB)               VRK_E2E_MANY_DIRS (100; 5000),
#                                                                           VRK_E2E_MANY_LARGE (5; 50),
#                                                                           VRK_E2E_MANY_LARGE_MIB (4; 16)
#   small  files of 0 to 4 KiB in directories                             VRK_E2E_SMALL_FILES (10000; 400000),
#                                                                           VRK_E2E_SMALL_DIRS (100; 4000)
#   huge   four files                                                     VRK_E2E_HUGE_MIB (32; 1024)
# Every file is half compressible text, half random bytes, the same for a seed.
#
# Tools (VRK_E2E_TOOLS, default "raw vrk-defaults vrk-tuned rsync borg restic find"; "vrk-compressed" adds the
# tuned client with COMPRESSION YES):
#   vrk-defaults  no communication option: the client's defaults, the test server started without settings
#   vrk-tuned     LARGECOMMBUFFERS YES, TCPWINDOWSIZE 2048, TXNBYTELIMIT 2097152; the server takes up to 4,096
#                 objects per transaction (SET MAXOBJECTS 4096)
# Both name the tree a file space of its own (VIRTUALMOUNTPOINT). The test server restarts on the same state
# before each step, so that its peak memory is that step's.
#
# Order: one shape at a time (its tree, then for each repetition every tool in turn, the first tool moving on by
# one each repetition), so that load on the shared machine falls on every tool alike; each tool makes its backup,
# its unchanged incremental and its restore into a repository of its own, dropped before the next tool starts
# (disk for one copy of the tree at a time, not one per tool). Before each timed step the system's dirty data is
# written out (sync), untimed. Restores are compared with the tree by diff -r: the first repetition of each tool
# and shape, or every one with VRK_E2E_DIFF=all. A failed step or a restore that differs is shown in the
# tables, the rest of that tool's steps in that repetition are passed over, and the script ends with status 1.
#
# Usage: bench/e2e.sh BUILD_DIR
# Environment as above, and VRK_E2E_REPEAT runs per case (default 3), VRK_E2E_TMP where the temporary directory
#              goes (default $TMPDIR or /tmp), VRK_E2E_TIMEOUT seconds a step may take (default 3600).
set -u

build=$(cd "${1:-build-bench}" 2>/dev/null && pwd) || { echo "e2e: no build directory ${1:-}" >&2; exit 1; }
size=${VRK_E2E_SIZE:-small}
case $size in
small) d_mib=64 d_many=2000 d_many_dirs=100 d_many_large=5 d_many_large_mib=4 d_small=10000 d_small_dirs=100 d_huge=32 ;;
full) d_mib=2048 d_many=100000 d_many_dirs=5000 d_many_large=50 d_many_large_mib=16 d_small=400000 d_small_dirs=4000 d_huge=1024 ;;
*) echo "e2e: VRK_E2E_SIZE is small or full, not $size" >&2; exit 1 ;;
esac
mib=${VRK_E2E_MIB:-$d_mib}
many_files=${VRK_E2E_MANY_FILES:-$d_many}
many_dirs=${VRK_E2E_MANY_DIRS:-$d_many_dirs}
many_large=${VRK_E2E_MANY_LARGE:-$d_many_large}
many_large_mib=${VRK_E2E_MANY_LARGE_MIB:-$d_many_large_mib}
small_files=${VRK_E2E_SMALL_FILES:-$d_small}
small_dirs=${VRK_E2E_SMALL_DIRS:-$d_small_dirs}
huge_mib=${VRK_E2E_HUGE_MIB:-$d_huge}
shapes=${VRK_E2E_SHAPES:-mixed many small huge}
tools=${VRK_E2E_TOOLS:-raw vrk-defaults vrk-tuned rsync borg restic find}
repeat=${VRK_E2E_REPEAT:-3}
diffs=${VRK_E2E_DIFF:-first}
limit=${VRK_E2E_TIMEOUT:-3600}
for n in "$mib" "$many_files" "$many_dirs" "$many_large" "$many_large_mib" "$small_files" "$small_dirs" \
    "$huge_mib" "$repeat" "$limit"; do
    case $n in '' | *[!0-9]*) echo "e2e: sizes, repetitions and the timeout are whole numbers, not '$n'" >&2; exit 1 ;; esac
done
[ "$repeat" -ge 1 ] || { echo "e2e: VRK_E2E_REPEAT must be at least 1" >&2; exit 1; }
for s in $shapes; do
    case $s in mixed | many | small | huge) ;; *) echo "e2e: no shape $s (mixed many small huge)" >&2; exit 1 ;; esac
done

server=$build/tools/testsrv/vrktestsrv
client=$build/programs/vrkc
kit=$build/bench/e2ekit
for f in "$server" "$client" "$kit" "$build/vrcameng.txt" /usr/bin/time; do
    [ -e "$f" ] || { echo "e2e: $f is missing (make bench-build, make deps)" >&2; exit 1; }
done
for t in $tools; do
    case $t in
    raw) command -v tar >/dev/null || { echo "e2e: tar is missing" >&2; exit 1; } ;;
    rsync | borg | restic) command -v "$t" >/dev/null || { echo "e2e: $t is missing (make deps)" >&2; exit 1; } ;;
    vrk-defaults | vrk-tuned | vrk-compressed | find) ;;
    *) echo "e2e: no tool $t" >&2; exit 1 ;;
    esac
done

# Bytes and objects a shape's tree takes on disk, roughly: contents plus a block for each file and directory.
shape_kib() {
    case $1 in
    mixed) echo $((mib * 1024 + mib * 64)) ;;
    many) echo $((many_files * 36 + many_dirs * 4 + many_large * many_large_mib * 1024)) ;;
    small) echo $((small_files * 6 + small_dirs * 4)) ;;
    huge) echo $((huge_mib * 4096)) ;;
    esac
}
shape_objects() {
    case $1 in
    mixed) echo $((mib * 12)) ;;
    many) echo $((many_files + many_dirs + many_large)) ;;
    small) echo $((small_files + small_dirs)) ;;
    huge) echo 4 ;;
    esac
}
base=${VRK_E2E_TMP:-${TMPDIR:-/tmp}}
# The tree, one repository and a restored copy at once, with room to spare: the largest shape decides.
need_kib=0 need_inodes=0
for s in $shapes; do
    k=$(shape_kib "$s") o=$(shape_objects "$s")
    [ $((k * 3)) -gt "$need_kib" ] && need_kib=$((k * 3))
    [ $((o * 3)) -gt "$need_inodes" ] && need_inodes=$((o * 3))
done
need_kib=$((need_kib + 1024 * 1024))
free_kib=$(df -Pk "$base" | awk 'NR == 2 { print $4 }')
free_inodes=$(df -Pi "$base" | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -lt "$need_kib" ] || { [ "$free_inodes" != - ] && [ "$free_inodes" -lt "$need_inodes" ]; }; then
    echo "e2e: $base has $((free_kib / 1024)) MiB and $free_inodes inodes free; the shapes need" \
        "$((need_kib / 1024)) MiB and $need_inodes inodes" >&2
    exit 1
fi
tmp=$(mktemp -d "$base/vrke2e.XXXXXX") || exit 1
. "$(dirname "$0")/vrkserver.sh" || exit 1
rsyncpid=
cleanup() {
    stop_server
    [ -n "$rsyncpid" ] && kill -TERM "$rsyncpid" 2>/dev/null && wait "$rsyncpid" 2>/dev/null
    drop "$tmp"
}
trap cleanup EXIT
trap 'exit 1' HUP INT PIPE TERM

started=$(date +%s)
echo "e2e: size $size, shapes: $shapes; tools: $tools; $repeat runs per case; restores compared: $diffs"
echo "e2e: machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)," \
    "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1); load $(cut -d' ' -f1-3 /proc/loadavg)"

# --- measuring -------------------------------------------------------------------------------------------------
# Results: one line per step in $tmp/results: SHAPE TOOL STEP SECONDS CLIENT_KIB SERVER_KIB, the seconds "FAIL"
# for a step that failed or a restore that differs.
results=$tmp/results
: >"$results"
failures=0
mkdir -p "$tmp/work"
now() { date +%s.%N; }
fail() {
    echo "$shape $1 $2 FAIL - -" >>"$results"
    failures=$((failures + 1))
}
# timed TOOL STEP SERVER COMMAND...: runs COMMAND from a scratch working directory under /usr/bin/time -v and
# records its wall time and peak memory; with SERVER "srv" also the running test server's peak (VmHWM). Returns
# the command's status; a failure is recorded and its output shown.
timed() {
    local tool=$1 step=$2 srv=$3
    shift 3
    local t0 t1 rc
    sync
    t0=$(now)
    (cd "$tmp/work" && timeout "$limit" /usr/bin/time -v -o "$tmp/time.out" "$@" </dev/null >"$tmp/run.out" 2>&1)
    rc=$?
    t1=$(now)
    if [ $rc -ne 0 ]; then
        echo "e2e: $shape $tool $step failed with status $rc:" >&2
        tail -n 20 "$tmp/run.out" >&2
        fail "$tool" "$step"
        return 1
    fi
    local ckib skib= secs
    ckib=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$tmp/time.out")
    [ "$srv" = srv ] && skib=$(awk '/VmHWM/ { print $2 }' "/proc/$srvpid/status" 2>/dev/null)
    secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
    echo "$shape $tool $step $secs $ckib ${skib:--}" >>"$results"
    printf '  %-8s %-15s %-10s %9.2f s\n' "$shape" "$tool" "$step" "$secs"
}
# same TOOL RESTORED REP: compares a restored tree with the tree (on the first repetition, or every one).
compared=0
same() {
    [ "$diffs" = all ] || [ "$3" = 1 ] || return 0
    compared=$((compared + 1))
    if ! diff -r --no-dereference "$tree" "$2" >"$tmp/diff.out" 2>&1; then
        echo "e2e: $shape $1: the restored tree differs from the tree:" >&2
        head -n 20 "$tmp/diff.out" >&2
        fail "$1" restore-diff
        return 1
    fi
}
# drop PATH...: removes trees. Where the file system discards freed blocks (mount option discard) every unlink
# waits for the journal's commit; eight removers side by side share the commits and clear a tree of small files
# about four times as fast as one rm.
drop() {
    local p
    for p in "$@"; do
        [ -e "$p" ] || continue
        find "$p" ! -type d -print0 | xargs -0 -r -P 8 -n 128 rm -f
        rm -rf "$p"
    done
}

# --- the raw limit -------------------------------------------------------------------------------------------
raw() {
    rm -f "$tmp/sink.port"
    "$kit" sink >"$tmp/sink.port" 2>"$tmp/sink.bytes" &
    local sinkpid=$! waited=0
    while ! grep -q . "$tmp/sink.port" 2>/dev/null && [ $waited -lt 100 ]; do sleep 0.05; waited=$((waited + 1)); done
    # The sink ends at the end of its one connection; after a failure it may still wait for it.
    timed raw backup - sh -c "tar cf - -C '$(dirname "$tree")' '$(basename "$tree")' | '$kit' send $(cat "$tmp/sink.port")" ||
        kill -TERM $sinkpid 2>/dev/null
    wait $sinkpid 2>/dev/null
}

# --- vrk -----------------------------------------------------------------------------------------------------
password=bench-$$
vrk_setup
# The test server as it comes: the node and its policy, no server setting.
grep -v '^SET MAXOBJECTS' "$tmp/init.txt" >"$tmp/init-defaults.txt"
# vrk_options KIND: the option files for the running server. Only the tuned kinds add options beyond what names
# the server, the node, the password directory and the tree's file space.
vrk_options() {
    server_stanza
    printf ' VIRTUALMOUNTPOINT %s\n' "$tree" >>"$tmp/dir/vrk.sys"
    # The options for a fast network: 1 MiB verbs (the server offers large buffers), a TCP window of 2 MiB
    # instead of 32 KiB and transactions of up to 2 GiB instead of 2 MiB.
    [ "$1" != vrk-defaults ] && printf ' LARGECOMMBUFFERS YES\n TCPWINDOWSIZE 2048\n TXNBYTELIMIT 2097152\n' >>"$tmp/dir/vrk.sys"
    # Data that compression would make larger goes plain.
    [ "$1" = vrk-compressed ] && printf ' COMPRESSION YES\n COMPRESSALWAYS NO\n' >>"$tmp/dir/vrk.sys"
    printf 'SERVERNAME BENCH\n' >"$tmp/dir/vrk.opt"
}
# vrk_step KIND STEP ARGS...: one vrkc run against a test server started for it on the kind's state.
vrk_step() {
    local kind=$1 step=$2 init=$tmp/init.txt
    shift 2
    [ "$kind" = vrk-defaults ] && init=$tmp/init-defaults.txt
    server_on "$tmp/state" "$init"
    vrk_options "$kind"
    timed "$kind" "$step" srv "$client" "$@" -password="$password"
    local rc=$?
    stop_server
    return $rc
}
vrk() {
    local kind=$1 rep=$2
    drop "$tmp/state" "$tmp/restored" "$tmp/log"
    mkdir -p "$tmp/log"
    vrk_step "$kind" backup incremental "$tree" &&
        vrk_step "$kind" unchanged incremental "$tree" &&
        vrk_step "$kind" restore restore "$tree/*" "$tmp/restored/" -subdir=yes -replace=all &&
        same "$kind" "$tmp/restored" "$rep"
    # A clean run leaves nothing in the error log but the notes on data that compression made larger.
    if grep -v KVL1118W "$tmp/log/vrkerror.log" 2>/dev/null | grep -q .; then
        echo "e2e: $shape $kind: the client's error log is not empty:" >&2
        grep -v KVL1118W "$tmp/log/vrkerror.log" | head -n 20 >&2
        fail "$kind" error-log
    fi
    drop "$tmp/state" "$tmp/restored"
}

# --- the peers -----------------------------------------------------------------------------------------------
rsync_peer() {
    local rep=$1 rport tries=0
    drop "$tmp/rsyncd" "$tmp/restored"
    mkdir -p "$tmp/rsyncd"
    cat >"$tmp/rsyncd.conf" <<EOF
use chroot = no
uid = $(id -u)
gid = $(id -g)
[bench]
    path = $tmp/rsyncd
    read only = no
EOF
    # A daemon on a free port: one that cannot bind ends at once, and another port is drawn.
    while [ -z "$rsyncpid" ] && [ $tries -lt 20 ]; do
        rport=$((20000 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 20000))
        rsync --daemon --no-detach --address=127.0.0.1 --port=$rport --config="$tmp/rsyncd.conf" \
            2>"$tmp/rsyncd.err" &
        rsyncpid=$!
        sleep 0.5
        kill -0 "$rsyncpid" 2>/dev/null || { wait "$rsyncpid" 2>/dev/null; rsyncpid=; }
        tries=$((tries + 1))
    done
    [ -n "$rsyncpid" ] || { cat "$tmp/rsyncd.err" >&2; fail rsync daemon; return 1; }
    local url=rsync://127.0.0.1:$rport/bench/
    timed rsync backup - rsync -a "$tree" "$url" &&
        timed rsync unchanged - rsync -a "$tree" "$url" &&
        timed rsync restore - rsync -a "${url}$(basename "$tree")/" "$tmp/restored/" &&
        same rsync "$tmp/restored" "$rep"
    kill -TERM "$rsyncpid" 2>/dev/null
    wait "$rsyncpid" 2>/dev/null
    rsyncpid=
    drop "$tmp/rsyncd" "$tmp/restored"
}
borg_peer() {
    local rep=$1
    export BORG_UNKNOWN_UNENCRYPTED_REPO_ACCESS_IS_OK=yes BORG_RELOCATED_REPO_ACCESS_IS_OK=yes
    export BORG_BASE_DIR=$tmp/borgbase
    drop "$tmp/borg" "$tmp/borgbase" "$tmp/restored"
    borg init -e none "$tmp/borg" >/dev/null 2>&1 || { echo "e2e: borg init failed" >&2; fail borg init; return 1; }
    mkdir -p "$tmp/restored"
    # borg keeps the path without its leading slash.
    timed borg backup - borg create "$tmp/borg::one" "$tree" &&
        timed borg unchanged - borg create "$tmp/borg::two" "$tree" &&
        timed borg restore - sh -c "cd '$tmp/restored' && borg extract '$tmp/borg::one'" &&
        same borg "$tmp/restored/${tree#/}" "$rep"
    drop "$tmp/borg" "$tmp/borgbase" "$tmp/restored"
}
restic_peer() {
    local rep=$1
    export RESTIC_PASSWORD=bench RESTIC_CACHE_DIR=$tmp/resticcache
    drop "$tmp/restic" "$tmp/resticcache" "$tmp/restored"
    restic init --repo "$tmp/restic" >/dev/null 2>&1 || { echo "e2e: restic init failed" >&2; fail restic init; return 1; }
    # restic restores below the target under the whole path.
    timed restic backup - restic --repo "$tmp/restic" backup "$tree" &&
        timed restic unchanged - restic --repo "$tmp/restic" backup "$tree" &&
        timed restic restore - restic --repo "$tmp/restic" restore latest --target "$tmp/restored" &&
        same restic "$tmp/restored$tree" "$rep"
    drop "$tmp/restic" "$tmp/resticcache" "$tmp/restored"
}
find_newer() { timed find unchanged - find "$tree" -newer "$tmp/stamp"; }

# run_tool TOOL REP
run_tool() {
    case $1 in
    raw) raw ;;
    vrk-*) vrk "$1" "$2" ;;
    rsync) rsync_peer "$2" ;;
    borg) borg_peer "$2" ;;
    restic) restic_peer "$2" ;;
    find) find_newer ;;
    esac
}

# make_tree SHAPE: the shape's tree in $tree; sets bytes and objects.
make_tree() {
    drop "$tree"
    case $1 in
    mixed) "$kit" tree "$tree" "$mib" 17 ;;
    many) "$kit" files "$tree" "$many_files" "$many_dirs" 64 "$many_large" "$many_large_mib" 19 ;;
    small) "$kit" files "$tree" "$small_files" "$small_dirs" 4 0 0 29 ;;
    huge) "$kit" files "$tree" 0 0 0 4 "$huge_mib" 31 ;;
    esac || { echo "e2e: the $1 tree could not be made" >&2; exit 1; }
    bytes=$(du -sb "$tree" | cut -f1)
    objects=$(find "$tree" | wc -l)
    touch "$tmp/stamp"
    # One untimed read of the whole tree, so that the first tool does not find it colder than the others do.
    tar cf - -C "$(dirname "$tree")" "$(basename "$tree")" | wc -c >/dev/null
}

tree=$tmp/tree
read -r -a toolv <<<"$tools"
for shape in $shapes; do
    t0=$(date +%s)
    echo "e2e: $shape: making the tree"
    make_tree "$shape"
    echo "e2e: $shape: $objects objects, $bytes bytes"
    echo "$shape $bytes $objects" >>"$tmp/shapes"
    for rep in $(seq "$repeat"); do
        for k in $(seq 0 $((${#toolv[@]} - 1))); do
            run_tool "${toolv[$(((k + rep - 1) % ${#toolv[@]}))]}" "$rep"
        done
    done
    drop "$tree"
    echo "e2e: $shape: $(($(date +%s) - t0)) s"
done

# --- the report ----------------------------------------------------------------------------------------------
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# col SHAPE TOOL STEP FIELD: the median of a field (4 seconds, 5 client KiB, 6 server KiB) over the runs that
# did not fail; empty when none did.
col() {
    awk -v s="$1" -v t="$2" -v p="$3" -v n="$4" '$1 == s && $2 == t && $3 == p && $4 != "FAIL" && $n != "-" { print $n }' \
        "$results" | median
}
failed() { awk -v s="$1" -v t="$2" -v p="$3" '$1 == s && $2 == t && $3 == p && $4 == "FAIL" { n++ } END { print n + 0 }' "$results"; }
# speed SHAPE A STEP_A B STEP_B: how many times faster A is than B (B's seconds over A's); empty when one is missing.
speed() {
    local a b
    a=$(col "$1" "$2" "$3" 4)
    b=$(col "$1" "$4" "$5" 4)
    [ -n "$a" ] && [ -n "$b" ] && awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", b / a }'
}
# mem SHAPE A B STEP: A's client peak as a multiple of B's in STEP.
mem() {
    local a b
    a=$(col "$1" "$2" "$4" 5)
    b=$(col "$1" "$3" "$4" 5)
    [ -n "$a" ] && [ -n "$b" ] && awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }'
}
summary=$tmp/summary
: >"$summary"
# goal TEXT VALUE OP BOUND UNIT: one line of the goals' summary, met when VALUE OP BOUND holds (OP ge or le).
goal() {
    local verdict="not measured"
    if [ -n "$2" ]; then
        verdict=$(awk -v v="$2" -v op="$3" -v b="$4" 'BEGIN { print ((op == "ge" ? v >= b : v <= b) ? "met" : "NOT met") }')
    fi
    printf '  %-58s %8s%-2s %s\n' "$1" "${2:--}" "${2:+$5}" "$verdict" >>"$summary"
}
# server_peak SHAPE KIND: the test server's largest peak in the kind's steps, in KiB.
server_peak() { for step in backup unchanged restore; do col "$1" "$2" $step 6; done | sort -g | tail -n 1; }

echo
echo "e2e: medians of $repeat runs per case; $(($(date +%s) - started)) s in all; load $(cut -d' ' -f1-3 /proc/loadavg)"
for shape in $shapes; do
    read -r _ bytes objects < <(awk -v s="$shape" '$1 == s' "$tmp/shapes")
    [ -n "$bytes" ] || continue
    echo
    echo "== $shape: $objects objects, $bytes bytes"
    printf '  %-15s %-10s %9s %9s %10s %11s %11s\n' tool step seconds MiB/s objects/s client-MiB server-MiB
    for tool in $tools; do
        for step in backup unchanged restore; do
            s=$(col "$shape" "$tool" "$step" 4)
            nf=$(failed "$shape" "$tool" "$step")
            if [ -z "$s" ]; then
                [ "$nf" -gt 0 ] && printf '  %-15s %-10s %9s\n' "$tool" "$step" failed
                continue
            fi
            ck=$(col "$shape" "$tool" "$step" 5)
            sk=$(col "$shape" "$tool" "$step" 6)
            awk -v t="$tool" -v p="$step" -v s="$s" -v b="$bytes" -v o="$objects" -v ck="${ck:-0}" -v sk="${sk:--}" \
                -v nf="$nf" 'BEGIN {
                printf "  %-15s %-10s %9.2f %9.1f %10.0f %11.1f %11s%s\n", t, p, s, b / 1048576 / s, o / s, ck / 1024,
                    (sk == "-" ? "-" : sprintf("%.1f", sk / 1024)), (nf > 0 ? sprintf("  (%d failed)", nf) : "") }'
        done
    done
    for step in restore-diff error-log init daemon; do
        for tool in $tools; do
            nf=$(failed "$shape" "$tool" "$step")
            [ "$nf" -gt 0 ] && printf '  %-15s %-10s %9s\n' "$tool" "$step" "failed $nf"
        done
    done
    # The ratios per vrk kind: speed against each yardstick (above 1: vrk is faster), client memory as a
    # multiple of rsync's in the same step (below 1: vrk holds less), and the test server's peak over the steps.
    printf '  %-15s %7s %7s %7s %7s %7s %7s %7s %7s\n' "speed, x" rsync-b rsync-r raw-b borg-b borg-r restic-b \
        restic-r find-u
    for kind in vrk-defaults vrk-tuned vrk-compressed; do
        case " $tools " in *" $kind "*) ;; *) continue ;; esac
        printf '  %-15s %7s %7s %7s %7s %7s %7s %7s %7s\n' "$kind" \
            "$(speed "$shape" "$kind" backup rsync backup)" "$(speed "$shape" "$kind" restore rsync restore)" \
            "$(speed "$shape" "$kind" backup raw backup)" \
            "$(speed "$shape" "$kind" backup borg backup)" "$(speed "$shape" "$kind" restore borg restore)" \
            "$(speed "$shape" "$kind" backup restic backup)" "$(speed "$shape" "$kind" restore restic restore)" \
            "$(speed "$shape" "$kind" unchanged find unchanged)"
    done
    printf '  %-15s %11s %11s %11s %11s\n' "memory" backup-x unchanged-x restore-x server-MiB
    for kind in vrk-defaults vrk-tuned vrk-compressed; do
        case " $tools " in *" $kind "*) ;; *) continue ;; esac
        sk=$(server_peak "$shape" "$kind")
        printf '  %-15s %11s %11s %11s %11s\n' "$kind" "$(mem "$shape" "$kind" rsync backup)" \
            "$(mem "$shape" "$kind" rsync unchanged)" "$(mem "$shape" "$kind" rsync restore)" \
            "$(awk -v k="${sk:-}" 'BEGIN { if (k != "") printf "%.1f", k / 1024 }')"
    done

    goal "$shape: backup at the defaults as fast as rsync" "$(speed "$shape" vrk-defaults backup rsync backup)" ge 1 x
    goal "$shape: restore at the defaults as fast as rsync" "$(speed "$shape" vrk-defaults restore rsync restore)" ge 1 x
    if [ "$shape" = small ]; then
        goal "small: tuned backup at 0.6 of the raw limit" "$(speed small vrk-tuned backup raw backup)" ge 0.6 x
        goal "small: unchanged incremental client memory within 2x rsync" "$(mem small vrk-defaults rsync unchanged)" le 2 x
        goal "small: restore client memory within 2x rsync" "$(mem small vrk-defaults rsync restore)" le 2 x
    fi
done
# The test server's memory should not grow with the objects it answers: its peak with the many small files
# against its peak with four files (the same cache, a few objects).
sp_small=$(server_peak small vrk-defaults)
sp_huge=$(server_peak huge vrk-defaults)
sp_ratio=
[ -n "$sp_small" ] && [ -n "$sp_huge" ] && sp_ratio=$(awk -v a="$sp_small" -v b="$sp_huge" 'BEGIN { printf "%.2f", a / b }')
goal "server peak, small files against four files (2x at most)" "$sp_ratio" le 2 x
# What the difference comes to per object of the small-file tree: near nothing for a server bounded by its cache.
if [ -n "$sp_ratio" ]; then
    awk -v a="$sp_small" -v b="$sp_huge" -v n="$(awk '$1 == "small" { print $3 }' "$tmp/shapes")" 'BEGIN {
        printf "  %-58s %8.0f B per object of the small-file tree\n", "  server peak growth", (a - b) * 1024 / n }' >>"$summary"
fi

echo
echo "e2e: goals (vrk-defaults unless named; x: speed or memory against the yardstick)"
cat "$summary"
echo "  restored trees compared with diff -r: $compared ($diffs repetition of each tool and shape)"
if [ "$failures" -gt 0 ]; then
    echo "e2e: $failures step(s) failed or differed; see above" >&2
    exit 1
fi
