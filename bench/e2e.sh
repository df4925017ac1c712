#!/bin/bash
# End-to-end benchmark (make bench-e2e): backup, restore and the unchanged incremental of a generated tree with
# vrkc against the loopback test server, side by side with the same work done by rsync (to an rsync daemon on
# 127.0.0.1), borg and restic (local repositories), against the raw limit (tar of the tree into a loopback TCP
# sink) and find -newer. Each case runs several times; the medians are printed with throughput, ratios and the
# peak memory of client and server. The peers are yardsticks here only.
# vrkc runs with LARGECOMMBUFFERS YES, TCPWINDOWSIZE 2048 and TXNBYTELIMIT 2097152 (the options for a fast
# network) and COMPRESSALWAYS NO; one more backup case runs with the default communication options. The test
# server takes up to 4,096 objects per transaction (its default is 256): every commit waits for the disk.
# Usage: bench/e2e.sh BUILD_DIR
# Environment: VRK_E2E_MIB tree size in MiB (default 2048), VRK_E2E_REPEAT runs per case (default 3),
#              VRK_E2E_TMP where the temporary directory goes (default $TMPDIR or /tmp),
#              VRK_E2E_PEERS peers to run (default "rsync borg restic"; empty for vrk alone).
set -u

build=$(cd "${1:-build-bench}" 2>/dev/null && pwd) || { echo "e2e: no build directory ${1:-}" >&2; exit 1; }
mib=${VRK_E2E_MIB:-2048}
repeat=${VRK_E2E_REPEAT:-3}
peers=${VRK_E2E_PEERS-rsync borg restic}
server=$build/tools/testsrv/vrktestsrv
client=$build/programs/vrkc
kit=$build/bench/e2ekit
for f in "$server" "$client" "$kit" "$build/vrcameng.txt" /usr/bin/time; do
    [ -e "$f" ] || { echo "e2e: $f is missing (make bench-build, make deps)" >&2; exit 1; }
done
for p in $peers; do
    command -v "$p" >/dev/null || { echo "e2e: $p is missing (make deps)" >&2; exit 1; }
done

base=${VRK_E2E_TMP:-${TMPDIR:-/tmp}}
# The tree, a server state or peer repository and a restored copy at once, with room to spare.
need_kib=$((mib * 1024 * 4 + 1024 * 1024))
free_kib=$(df -Pk "$base" | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -lt "$need_kib" ]; then
    echo "e2e: $base has $((free_kib / 1024)) MiB free; a tree of $mib MiB needs $((need_kib / 1024)) MiB" >&2
    exit 1
fi
tmp=$(mktemp -d "$base/vrke2e.XXXXXX") || exit 1
. "$(dirname "$0")/vrkserver.sh"
rsyncpid=
cleanup() {
    stop_server
    [ -n "$rsyncpid" ] && kill -TERM "$rsyncpid" 2>/dev/null && wait "$rsyncpid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' HUP INT PIPE TERM

tree=$tmp/tree
echo "e2e: generating a tree of $mib MiB in $tmp"
"$kit" tree "$tree" "$mib" 17 || exit 1
bytes=$(du -sb "$tree" | cut -f1)
objects=$(find "$tree" | wc -l)
echo "e2e: $objects objects, $bytes bytes; $repeat runs per case"
echo "e2e: machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)," \
    "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"

# --- measuring -------------------------------------------------------------------------------------------------
# Results: one line per run in $tmp/results: CASE SECONDS CLIENT_KIB SERVER_KIB.
results=$tmp/results
: >"$results"
now() { date +%s.%N; }
# timed CASE SERVER COMMAND...: runs COMMAND under /usr/bin/time -v and records its wall time and peak memory;
# with SERVER "srv" also the running test server's peak so far (VmHWM).
timed() {
    local name=$1 srv=$2
    shift 2
    local t0 t1 rc
    t0=$(now)
    /usr/bin/time -v -o "$tmp/time.out" "$@" </dev/null >"$tmp/run.out" 2>&1
    rc=$?
    t1=$(now)
    if [ $rc -ne 0 ]; then
        echo "e2e: $name failed with status $rc:" >&2
        tail -n 20 "$tmp/run.out" >&2
        exit 1
    fi
    local ckib skib= secs
    ckib=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$tmp/time.out")
    [ "$srv" = srv ] && skib=$(awk '/VmHWM/ { print $2 }' "/proc/$srvpid/status" 2>/dev/null)
    secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
    echo "$name $secs $ckib ${skib:--}" >>"$results"
    printf '  %-22s %8.2f s\n' "$name" "$secs"
}
drop() { rm -rf "$@"; }

# --- the raw limit -------------------------------------------------------------------------------------------
raw() {
    rm -f "$tmp/sink.port"
    "$kit" sink >"$tmp/sink.port" 2>"$tmp/sink.bytes" &
    local sinkpid=$! waited=0
    while ! grep -q . "$tmp/sink.port" 2>/dev/null && [ $waited -lt 100 ]; do sleep 0.05; waited=$((waited + 1)); done
    timed raw - sh -c "tar cf - -C '$tmp' tree | '$kit' send $(cat "$tmp/sink.port")"
    wait $sinkpid
}

# --- vrk -----------------------------------------------------------------------------------------------------
password=bench-$$
vrk_setup
# start_server STATE: a test server with the option files for it.
start_server() {
    server_on "$1"
    server_stanza
    printf ' VIRTUALMOUNTPOINT %s\n COMPRESSION %s\n' "$tree" "$compress" >>"$tmp/dir/vrk.sys"
    # The options for a fast network: 1 MiB verbs (the server offers large buffers), a TCP window of 2 MiB
    # instead of 32 KiB and transactions of up to 2 GiB instead of 2 MiB (each commit waits for the server's
    # disk); the "defaults" case runs without them. Data that compression would make larger goes plain.
    [ "$tuned" = yes ] && printf ' LARGECOMMBUFFERS YES\n TCPWINDOWSIZE 2048\n TXNBYTELIMIT 2097152\n' >>"$tmp/dir/vrk.sys"
    printf 'SERVERNAME BENCH\n COMPRESSALWAYS NO\n' >"$tmp/dir/vrk.opt"
}
vrk_run() {
    local name=$1
    shift
    timed "$name" srv "$client" "$@" -password="$password"
}
vrk() {
    local i kind
    for kind in plain compressed defaults; do
        compress=NO
        tuned=yes
        [ $kind = compressed ] && compress=YES
        [ $kind = defaults ] && tuned=no
        for i in $(seq "$repeat"); do
            drop "$tmp/state"
            start_server "$tmp/state"
            case $kind in
            plain) vrk_run vrk-backup incremental "$tree" ;;
            compressed) vrk_run vrk-backup-compressed incremental "$tree" ;;
            defaults) vrk_run vrk-backup-defaults incremental "$tree" ;;
            esac
            if [ $kind = plain ]; then
                vrk_run vrk-unchanged incremental "$tree"
                drop "$tmp/restored"
                vrk_run vrk-restore restore "$tree/*" "$tmp/restored/" -subdir=yes -replace=all
                if [ "$i" = 1 ] && ! diff -r --no-dereference "$tree" "$tmp/restored" >/dev/null; then
                    echo "e2e: the restored tree differs from the tree" >&2
                    exit 1
                fi
                drop "$tmp/restored"
            fi
            stop_server
            # A clean run leaves nothing in the error log but the notes on data that compression made larger.
            if grep -v KVL1118W "$tmp/log/vrkerror.log" 2>/dev/null | grep -q .; then
                echo "e2e: the client's error log is not empty:" >&2
                grep -v KVL1118W "$tmp/log/vrkerror.log" | head -n 20 >&2
                exit 1
            fi
        done
    done
    drop "$tmp/state"
}

# --- the peers -----------------------------------------------------------------------------------------------
rsync_peer() {
    mkdir -p "$tmp/rsyncd"
    local rport=$((20000 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 20000))
    cat >"$tmp/rsyncd.conf" <<EOF
use chroot = no
uid = $(id -u)
gid = $(id -g)
[bench]
    path = $tmp/rsyncd
    read only = no
EOF
    rsync --daemon --no-detach --address=127.0.0.1 --port=$rport --config="$tmp/rsyncd.conf" &
    rsyncpid=$!
    sleep 0.5
    local url=rsync://127.0.0.1:$rport/bench/ i
    for i in $(seq "$repeat"); do
        drop "$tmp/rsyncd/tree"
        timed rsync-backup - rsync -a "$tree" "$url"
        timed rsync-unchanged - rsync -a "$tree" "$url"
        drop "$tmp/restored"
        timed rsync-restore - rsync -a "${url}tree/" "$tmp/restored/"
        drop "$tmp/restored"
    done
    drop "$tmp/rsyncd"
    kill -TERM "$rsyncpid" 2>/dev/null
    wait "$rsyncpid" 2>/dev/null
    rsyncpid=
}
borg_peer() {
    export BORG_UNKNOWN_UNENCRYPTED_REPO_ACCESS_IS_OK=yes BORG_RELOCATED_REPO_ACCESS_IS_OK=yes
    export BORG_BASE_DIR=$tmp/borgbase
    local i
    for i in $(seq "$repeat"); do
        drop "$tmp/borg"
        borg init -e none "$tmp/borg" >/dev/null 2>&1 || { echo "e2e: borg init failed" >&2; exit 1; }
        timed borg-backup - borg create "$tmp/borg::one" "$tree"
        timed borg-unchanged - borg create "$tmp/borg::two" "$tree"
        drop "$tmp/restored"
        mkdir -p "$tmp/restored"
        timed borg-restore - sh -c "cd '$tmp/restored' && borg extract '$tmp/borg::one'"
        drop "$tmp/restored"
    done
    drop "$tmp/borg" "$tmp/borgbase"
}
restic_peer() {
    export RESTIC_PASSWORD=bench RESTIC_CACHE_DIR=$tmp/resticcache
    local i
    for i in $(seq "$repeat"); do
        drop "$tmp/restic"
        restic init --repo "$tmp/restic" >/dev/null 2>&1 || { echo "e2e: restic init failed" >&2; exit 1; }
        timed restic-backup - restic --repo "$tmp/restic" backup "$tree"
        timed restic-unchanged - restic --repo "$tmp/restic" backup "$tree"
        drop "$tmp/restored"
        timed restic-restore - restic --repo "$tmp/restic" restore latest --target "$tmp/restored"
        drop "$tmp/restored"
    done
    drop "$tmp/restic" "$tmp/resticcache"
}
find_newer() {
    touch "$tmp/stamp"
    local i
    for i in $(seq "$repeat"); do timed find-newer - find "$tree" -newer "$tmp/stamp"; done
}

echo "e2e: raw limit"
for i in $(seq "$repeat"); do raw; done
echo "e2e: vrk"
vrk
for p in $peers; do
    echo "e2e: $p"
    case $p in
    rsync) rsync_peer ;;
    borg) borg_peer ;;
    restic) restic_peer ;;
    esac
done
find_newer

# --- the report ----------------------------------------------------------------------------------------------
# Medians per case: seconds, client peak, server peak.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
col() { awk -v c="$1" -v n="$2" '$1 == c && $n != "-" { print $n }' "$results" | median; }
echo
echo "e2e: medians of $repeat runs; tree $bytes bytes in $objects objects"
printf '%-22s %9s %10s %12s %12s\n' case seconds MiB/s client-MiB server-MiB
for c in raw vrk-backup vrk-backup-compressed vrk-backup-defaults vrk-restore vrk-unchanged rsync-backup rsync-restore rsync-unchanged \
    borg-backup borg-restore borg-unchanged restic-backup restic-restore restic-unchanged find-newer; do
    s=$(col "$c" 2)
    [ -n "$s" ] || continue
    ck=$(col "$c" 3)
    sk=$(col "$c" 4)
    awk -v c="$c" -v s="$s" -v b="$bytes" -v ck="${ck:-0}" -v sk="${sk:--}" 'BEGIN {
        printf "%-22s %9.3f %10.1f %12.1f %12s\n", c, s, b / 1048576 / s, ck / 1024,
            sk == "-" ? "-" : sprintf("%.1f", sk / 1024) }'
done
ratio() {
    local a b
    a=$(col "$1" 2)
    b=$(col "$2" 2)
    [ -n "$a" ] && [ -n "$b" ] && awk -v a="$a" -v b="$b" -v t="$3" 'BEGIN { printf "  %-44s %8.2fx\n", t, b / a }'
}
echo
echo "e2e: ratios (speed of the first against the second; above 1 is faster)"
ratio vrk-backup raw "vrk backup / raw limit"
ratio vrk-backup-compressed raw "vrk compressed backup / raw limit"
ratio vrk-backup-compressed vrk-backup "vrk compressed / vrk plain backup"
ratio vrk-backup-defaults vrk-backup "vrk backup, default options / tuned"
ratio vrk-restore raw "vrk restore / raw limit"
for p in $peers; do
    ratio vrk-backup $p-backup "vrk backup / $p backup"
    ratio vrk-restore $p-restore "vrk restore / $p restore"
    ratio vrk-unchanged $p-unchanged "vrk unchanged incremental / $p unchanged"
done
ratio vrk-unchanged find-newer "vrk unchanged incremental / find -newer"
