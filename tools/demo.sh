#!/bin/sh
# The main job (make demo): the command-line client vrkc backs a sample tree up to the loopback test server on
# 127.0.0.1, the tree changes, vrkc backs it up again, the server's verb log shows what each run sent, and vrkc
# restores the whole tree to a new place, which must then be the sample tree again: the same contents, types,
# modes, modification times, link counts and link targets. Options, logs and the trees live in a temporary
# directory that goes at the end.
# Usage: tools/demo.sh [BUILD_DIR]. Exits non-zero when a step failed, a run sent what it should not or the
# restored tree differs; bounded in time.
set -u

build=${1:-build}
limit=${VRK_DEMO_TIMEOUT:-120}
node=DEMONODE
password=demo-$$

# The whole run under one time limit: timeout ends this script and everything it started.
if [ -z "${VRK_DEMO_TIMED:-}" ]; then
    VRK_DEMO_TIMED=1 exec timeout -k 5 "$limit" "$0" "$@"
fi

build=$(cd "$build" 2>/dev/null && pwd) || { echo "demo: no build directory ${1:-build}" >&2; exit 1; }
server=$build/tools/testsrv/vrktestsrv
client=$build/programs/vrkc
for f in "$server" "$client" "$build/vrcameng.txt"; do
    [ -e "$f" ] || { echo "demo: $f is missing; build first (make build)" >&2; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vrkcdemo.XXXXXX") || exit 1
srvpid=
srvrc=0
stop_server() {
    [ -n "$srvpid" ] || return 0
    kill -TERM "$srvpid" 2>/dev/null
    wait "$srvpid"
    srvrc=$?
    srvpid=
    return $srvrc
}
cleanup() {
    stop_server
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' HUP INT PIPE TERM

failed=0
fail() {
    echo "demo: $*" >&2
    failed=1
}

# 1. The sample tree: text and binary files of several sizes, an empty file, a symbolic link, subdirectories.
tree=$tmp/tree
mkdir -p "$tree/docs" "$tree/data/deep"
printf 'vrk demo sample tree\n' >"$tree/readme.txt"
seq 1 40000 | sed 's/^/line /' >"$tree/docs/numbers.txt"
printf 'short note\n' >"$tree/docs/note.txt"
head -c 100000 /dev/urandom >"$tree/data/random.bin"
head -c 1048576 /dev/zero >"$tree/data/zeros.bin"
head -c 70000 /dev/urandom >"$tree/data/deep/chunk.bin"
printf 'scratch\n' >"$tree/data/scratch.tmp"
: >"$tree/empty.dat"
ln -s readme.txt "$tree/readme.link"
# Times of their own, a day apart, so that the comparison after the restore sees whether they come back.
day=1
for f in readme.txt docs/numbers.txt docs/note.txt data/random.bin data/zeros.bin data/deep/chunk.bin \
    data/scratch.tmp empty.dat readme.link; do
    touch -h -d "2024-03-$((10 + day)) 0$((day % 10)):1$day:2$day" "$tree/$f"
    day=$((day + 1))
done

# 2. The server, with the demo node registered; its first output line is the port it listens on. The
#    TCPPORT option takes 1000 to 32767, below the kernel's range for --port 0, so a port is drawn from
#    10000 to 32767 and drawn again while the server finds it taken.
mkdir -p "$tmp/srv"
cat >"$tmp/srv/init.txt" <<EOF
SET AUTHENTICATION ON
DEFINE DOMAIN DEMO DESCRIPTION "vrk demo"
DEFINE POLICYSET DEMO DEMOSET
DEFINE MGMTCLASS DEMO DEMOSET STANDARD
DEFINE COPYGROUP DEMO DEMOSET STANDARD TYPE BACKUP
DEFINE MGMTCLASS DEMO DEMOSET TEXTS DESCRIPTION "text files, more versions"
DEFINE COPYGROUP DEMO DEMOSET TEXTS TYPE BACKUP VEREXISTS 5
ASSIGN DEFMGMTCLASS DEMO DEMOSET STANDARD
ACTIVATE POLICYSET DEMO DEMOSET
DEFINE CLOPTSET DEMOOPTS
DEFINE CLIENTOPT DEMOOPTS COMPRESSION yes
DEFINE CLIENTOPT DEMOOPTS INCLEXCL "EXCLUDE /.../*.tmp"
DEFINE CLIENTOPT DEMOOPTS INCLEXCL "INCLUDE /.../*.txt TEXTS"
REGISTER NODE $node $password CONTACT "vrk demo"
UPDATE NODE $node DOMAIN DEMO CLOPTSET DEMOOPTS
EOF
start_server() {
    "$server" --dir "$tmp/srv/state" --port "$1" --idle "$limit" --init "$tmp/srv/init.txt" \
        >"$tmp/srv/out" 2>"$tmp/srv/err" &
    srvpid=$!
    waited=0
    while [ $waited -lt 100 ]; do
        port=$(head -n 1 "$tmp/srv/out" 2>/dev/null)
        [ -n "$port" ] && return 0
        kill -0 "$srvpid" 2>/dev/null || break
        sleep 0.1
        waited=$((waited + 1))
    done
    stop_server
    return 1
}
port=
draws=0
while [ -z "$port" ] && [ $draws -lt 20 ]; do
    draw=$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')
    start_server $((10000 + draw % 22768)) || port=
    draws=$((draws + 1))
done
if [ -z "$port" ]; then
    cat "$tmp/srv/err" >&2
    echo "demo: the test server did not start" >&2
    exit 1
fi
echo "demo: test server on 127.0.0.1 port $port"

# 3. Where the client finds its files: the message repository and the system option file in VRK_DIR, the
#    user option file VRK_CONFIG, its error log in VRK_LOG, the password file in PASSWORDDIR. The sample tree
#    is a file space of its own (VIRTUALMOUNTPOINT), so that an incremental of it is a whole file space.
mkdir -p "$tmp/dir" "$tmp/log" "$tmp/pw"
cp "$build/vrcameng.txt" "$tmp/dir/"
cat >"$tmp/dir/vrk.sys" <<EOF
* System options of the demo: one server stanza, the loopback test server.
SERVERNAME DEMO
   COMMMETHOD TCPIP
   TCPSERVERADDRESS 127.0.0.1
   TCPPORT $port
   NODENAME $node
   PASSWORDDIR $tmp/pw
   PASSWORDACCESS PROMPT
   VIRTUALMOUNTPOINT $tree
EOF
cat >"$tmp/dir/vrk.opt" <<EOF
* User options of the demo.
SERVERNAME DEMO
EOF
VRK_DIR=$tmp/dir
VRK_CONFIG=$tmp/dir/vrk.opt
VRK_LOG=$tmp/log/
export VRK_DIR VRK_CONFIG VRK_LOG

# 4. vrkc, twice, each signing on with the node's password. verbs_of N prints the verbs that session N of the
#    server received, one "NAME hl+ll" line each.
log=$tmp/srv/state/verbs.log
verbs_of() {
    awk -v s="S$1" '$1 == s && $2 == "in" {
        hl = ""; ll = ""
        for (i = 6; i <= NF; i++) {
            if ($i ~ /^hl=/) hl = substr($i, 4)
            if ($i ~ /^ll=/) ll = substr($i, 4)
        }
        print $4, hl ll
    }' "$log"
}
sessions() {
    n=$(grep -c ' open ' "$log" 2>/dev/null)
    echo "${n:-0}"
}
# backup RUN-NAME [vrkc options]: one incremental of the tree; its output under the run's name.
backup() {
    name=$1
    shift
    echo "demo: $name: vrkc incremental $tree"
    before=$(sessions)
    "$client" incremental "$tree" "$@" </dev/null >"$tmp/$name.out" 2>&1
    rc=$?
    sed -n '/^KVL1153I/,$p' "$tmp/$name.out" | sed 's/^/  /'
    if [ $rc -ne 0 ]; then
        sed 's/^/  /' "$tmp/$name.out"
        fail "$name: vrkc ended with status $rc"
    fi
    # The server writes its log on a thread of its own: wait for the run's sign-off.
    waited=0
    while ! grep -q "^S$((before + 1)) close" "$log" 2>/dev/null && [ $waited -lt 50 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    verbs_of $((before + 1)) >"$tmp/$name.verbs"
    grep -q "^S$((before + 1)) close SignOff$" "$log" || fail "$name: the server saw no orderly sign-off"
}
# expect RUN-NAME VERB "names...": the run sent exactly these names with that verb.
expect() {
    got=$(awk -v v="$2" '$1 == v { print $2 }' "$tmp/$1.verbs" | sort | tr '\n' ' ' | sed 's/ $//')
    want=$(printf '%s\n' $3 | sort | tr '\n' ' ' | sed 's/ $//')
    [ "$got" = "$want" ] || fail "$1: $2 sent [$got], expected [$want]"
}

backup first -password="$password"
expect first BackIns "/ /readme.txt /readme.link /empty.dat /docs /docs/numbers.txt /docs/note.txt /data
    /data/random.bin /data/zeros.bin /data/deep /data/deep/chunk.bin"
grep -q 'scratch.tmp' "$tmp/first.verbs" && fail "first: the excluded file was sent"

echo "demo: the tree changes: readme.txt grows, note.txt is made private, random.bin goes"
echo "changed before the second run" >>"$tree/readme.txt"
chmod 600 "$tree/docs/note.txt"
rm "$tree/data/random.bin"
backup second -password="$password"
# The directory that lost a file may go again; every file that did not change stays where it is.
awk '$1 == "BackIns" || $1 == "BackUpd" { print }' "$tmp/second.verbs" | grep -v -e ' /readme.txt$' \
    -e ' /docs/note.txt$' -e ' /data$' >"$tmp/second.extra"
[ -s "$tmp/second.extra" ] && fail "second: unchanged objects were sent: $(cat "$tmp/second.extra")"
expect second BackDel "/data/random.bin"
grep -q '^BackIns /readme.txt$' "$tmp/second.verbs" || fail "second: the changed file was not sent"
grep -q '^BackUpd /docs/note.txt$' "$tmp/second.verbs" || fail "second: the new mode was not sent"

# 5. vrkc restores the whole tree to a new place. The restored tree must be the sample tree as the second run
#    left it on the server (without the file the options exclude): the same contents (diff -r), and the same
#    types, modes, modification times, link counts and link targets.
restored=$tmp/restored
echo "demo: restore: vrkc restore $tree/* $restored/"
before=$(sessions)
"$client" restore "$tree/*" "$restored/" -subdir=yes -replace=all -password="$password" </dev/null \
    >"$tmp/restore.out" 2>&1
rc=$?
sed -n '/^KVL1151I/,$p' "$tmp/restore.out" | sed 's/^/  /'
if [ $rc -ne 0 ]; then
    sed 's/^/  /' "$tmp/restore.out"
    fail "restore: vrkc ended with status $rc"
fi
waited=0
while ! grep -q "^S$((before + 1)) close" "$log" 2>/dev/null && [ $waited -lt 50 ]; do
    sleep 0.1
    waited=$((waited + 1))
done
grep -q "^S$((before + 1)) close SignOff$" "$log" || fail "restore: the server saw no orderly sign-off"
# listing DIR: one line per object below DIR in name order: name, type, mode, link count, the modification time
# in seconds (what the server keeps) and for a symbolic link its target. A directory is listed without its time:
# an incremental sends a directory again only when its mode or owner change, so the time it has on the server is
# the one of its last backup, not the one that deleting random.bin gave it.
listing() {
    (cd "$1" && find . ! -name scratch.tmp -print | LC_ALL=C sort | while IFS= read -r f; do
        if [ -d "$f" ] && [ ! -L "$f" ]; then
            stat -c '%n %F %a %h' "$f"
        else
            stat -c '%n %F %a %h %Y' "$f"
        fi
        [ -L "$f" ] && printf '%s -> %s\n' "$f" "$(readlink "$f")"
    done)
}
if [ ! -d "$restored" ]; then
    fail "restore: nothing was restored"
elif ! diff -r --no-dereference -x scratch.tmp "$tree" "$restored" >"$tmp/diff.out" 2>&1; then
    sed 's/^/  /' "$tmp/diff.out"
    fail "restore: the restored tree differs from the sample tree"
else
    listing "$tree" >"$tmp/tree.list"
    listing "$restored" >"$tmp/restored.list"
    if diff "$tmp/tree.list" "$tmp/restored.list" >"$tmp/list.diff"; then
        echo "demo: the restored tree is the sample tree: $(wc -l <"$tmp/tree.list") objects alike in contents," \
            "modes, times and links"
    else
        sed 's/^/  /' "$tmp/list.diff"
        fail "restore: modes, times, link counts or link targets differ"
    fi
fi

if [ -s "$tmp/log/vrkerror.log" ]; then
    echo "demo: the client's error log:"
    sed 's/^/  /' "$tmp/log/vrkerror.log"
fi

# 6. The server stops; its verb log tells what crossed the wire.
stop_server || fail "the test server ended with status $srvrc"
echo "demo: what the second run sent:"
grep -e '^BackIns ' -e '^BackUpd ' -e '^BackDel ' "$tmp/second.verbs" | sed 's/^/  /'
echo "demo: verbs the server received in the three runs:"
awk '$2 == "in" { n[$4]++ } END { for (v in n) printf "  %-20s %d\n", v, n[v] }' "$log" | sort
if grep ' bad \| close unexpected\| close malformed' "$log" >&2; then
    fail "the server refused a verb"
fi

if [ $failed -ne 0 ]; then
    echo "demo: FAILED"
    exit 1
fi
echo "demo: OK"
