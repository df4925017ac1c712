# Sourced by the end-to-end benchmarks (bench/e2e.sh, bench/objects.sh): the client's files and the loopback
# test server. The caller sets build, server, tmp and password first.
# vrk_setup: the node BENCHNODE with password $password under a backup policy (the server takes up to 4,096
# objects per transaction), the message repository in VRK_DIR, the logs in VRK_LOG and the user option file
# VRK_CONFIG naming the server stanza BENCH.
node=BENCHNODE
vrk_setup() {
    cat >"$tmp/init.txt" <<EOT
SET AUTHENTICATION ON
DEFINE DOMAIN BENCH
DEFINE POLICYSET BENCH BENCHSET
DEFINE MGMTCLASS BENCH BENCHSET STANDARD
DEFINE COPYGROUP BENCH BENCHSET STANDARD TYPE BACKUP
ASSIGN DEFMGMTCLASS BENCH BENCHSET STANDARD
ACTIVATE POLICYSET BENCH BENCHSET
REGISTER NODE $node $password CONTACT "vrk benchmark"
UPDATE NODE $node DOMAIN BENCH
SET MAXOBJECTS 4096
EOT
    mkdir -p "$tmp/dir" "$tmp/log" "$tmp/pw"
    cp "$build/vrcameng.txt" "$tmp/dir/"
    export VRK_DIR=$tmp/dir VRK_CONFIG=$tmp/dir/vrk.opt VRK_LOG=$tmp/log/
    printf 'SERVERNAME BENCH\n' >"$tmp/dir/vrk.opt"
}
# server_on STATE [INIT]: a test server on STATE, on a port drawn from 10000 to 32767 (the TCPPORT option's
# range), running the commands of INIT (default $tmp/init.txt: the node, and up to 4,096 objects per
# transaction); sets port and srvpid, or ends the script when no server starts. The commands that already hold
# on STATE are passed over, so that a server restarted on a state finds it as it was.
srvpid=
server_on() {
    local draws=0 waited try fresh=yes
    port=
    # A state that holds a backup stays whatever happens; only one this call began is removed after a failed start.
    [ -e "$1" ] && fresh=no
    while [ -z "$port" ] && [ $draws -lt 20 ]; do
        try=$((10000 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 22768))
        : >"$tmp/srv.out"
        "$server" --dir "$1" --port "$try" --init "${2:-$tmp/init.txt}" >"$tmp/srv.out" 2>"$tmp/srv.err" &
        srvpid=$!
        waited=0
        while [ $waited -lt 100 ]; do
            port=$(head -n 1 "$tmp/srv.out" 2>/dev/null)
            [ -n "$port" ] && break
            kill -0 "$srvpid" 2>/dev/null || break
            sleep 0.05
            waited=$((waited + 1))
        done
        if [ -z "$port" ]; then
            kill -TERM "$srvpid" 2>/dev/null
            wait "$srvpid" 2>/dev/null
            srvpid=
            [ $fresh = yes ] && rm -rf "$1"
        fi
        draws=$((draws + 1))
    done
    [ -n "$port" ] || { cat "$tmp/srv.err" >&2; echo "the test server did not start" >&2; exit 1; }
}
stop_server() {
    [ -n "$srvpid" ] || return 0
    kill -TERM "$srvpid" 2>/dev/null
    wait "$srvpid" 2>/dev/null
    srvpid=
}
# server_stanza: the system option file's stanza for the running server, PASSWORDDIR in $tmp/pw.
server_stanza() {
    printf 'SERVERNAME BENCH\n COMMMETHOD TCPIP\n TCPSERVERADDRESS 127.0.0.1\n TCPPORT %s\n NODENAME %s\n' \
        "$port" "$node" >"$tmp/dir/vrk.sys"
    printf ' PASSWORDDIR %s\n PASSWORDACCESS PROMPT\n' "$tmp/pw" >>"$tmp/dir/vrk.sys"
}
