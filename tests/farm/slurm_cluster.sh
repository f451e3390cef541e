# A Slurm cluster on this computer for the tests, read with `.`: munge, slurmctld and N slurmd
# of one CPU each, as root, every file (configuration, state, spool, logs, pid files, munge's
# key and socket) in a folder of the caller. Each node runs in a network namespace of its own
# on a bridge made here; where namespaces cannot be made (or RAY_SLURM_LOOPBACK=1), the nodes
# listen on loopback ports found free. cluster_stop ends every process of the cluster by its
# id and removes the namespaces and the bridge; call it from the caller's clean-up trap.
#
# cluster_start FOLDER N sets SLURM_CONF (exported, for the clients), cluster_mode (netns or
# loopback) and cluster_nodes (h00, h01...). The caller checks first that it runs as root.

cluster_dir=
cluster_mode=
cluster_nodes=()
cluster_netns=()
cluster_bridge=
cluster_daemons=()

cluster_log() {
    echo "slurm cluster: $*" >&2
}

# The ids of a node's processes: with namespaces, all of its namespace (slurmd, the job steps
# and what they run); on loopback, those that hold its slurmd's log open (slurmd and its job
# steps, which leave slurmd's process tree) and the jobs' processes, which carry the node's name
# as Slurm gives it to them and the cluster's mark from the environment they were submitted in.
cluster_node_pids() {
    local node=$1 files=()
    if [ "$cluster_mode" = netns ]; then
        ip netns pids "$(cluster_netns_name "$node")" 2>/dev/null || true
        return
    fi
    find /proc/[0-9]*/fd -maxdepth 1 -lname "$cluster_dir/slurmd-$node.log" 2>/dev/null |
        sed -n 's|^/proc/\([0-9]*\)/fd/.*|\1|p' | sort -u
    mapfile -t files < <(grep -lzxF "RAY_SLURM_CLUSTER=$cluster_dir" /proc/[0-9]*/environ \
        2>/dev/null)
    [ ${#files[@]} -eq 0 ] ||
        grep -lzxF "SLURMD_NODENAME=$node" -- "${files[@]}" 2>/dev/null |
        sed -n 's|^/proc/\([0-9]*\)/environ$|\1|p'
    return 0
}

# A host dying: every process of the node killed at once.
cluster_kill_node() {
    local pids pid
    pids=$(cluster_node_pids "$1")
    [ -n "$pids" ] || return 0
    # Its slurmd is a child of this shell: reaped here, without bash's note that it was killed.
    exec 4>&2 2>/dev/null
    kill -KILL $pids || true
    for pid in "${cluster_daemons[@]}"; do
        if grep -qx "$pid" <<<"$pids"; then
            wait "$pid" || true
        fi
    done
    exec 2>&4 4>&-
}

cluster_netns_name() {
    echo "$cluster_bridge-$1"
}

cluster_stop() {
    local node pid
    [ -n "$cluster_dir" ] || return 0
    # Without bash's notes on the daemons it killed.
    exec 3>&2 2>/dev/null
    for node in "${cluster_nodes[@]}"; do
        cluster_kill_node "$node"
    done
    for pid in "${cluster_daemons[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${cluster_daemons[@]}"; do
        wait "$pid" || true
    done
    exec 2>&3 3>&-
    for node in "${cluster_netns[@]}"; do
        ip netns del "$node" 2>/dev/null || true
    done
    [ -z "$cluster_bridge" ] || ip link del "$cluster_bridge" 2>/dev/null || true
    cluster_dir=
}

# Ports from 20000 up that no socket of this computer uses (count of them in a row).
cluster_free_ports() {
    local count=$1 base used p ok
    used=$(ss -Htan 2>/dev/null | awk '{ n = split($4, a, ":"); print a[n] }' | sort -u)
    for _ in $(seq 50); do
        base=$(shuf -i 20000-59000 -n 1)
        ok=1
        for ((p = base; p < base + count; p++)); do
            if grep -qx "$p" <<<"$used"; then
                ok=
                break
            fi
        done
        [ -z "$ok" ] || { echo "$base"; return 0; }
    done
    return 1
}

# A bridge and a namespace a node, on a /24 network that no interface here uses. Sets
# cluster_bridge, cluster_netns and the nodes' addresses (cluster_addr_NN).
cluster_make_netns() {
    local n=$1 tag net i ns veth
    command -v ip >/dev/null && command -v nsenter >/dev/null || return 1
    tag=rs$(printf '%04x' $((RANDOM % 65536)))
    for _ in $(seq 20); do
        net=10.$((RANDOM % 200 + 50)).$((RANDOM % 250 + 1))
        ! ip -o addr 2>/dev/null | grep -q " $net\." || continue
        break
    done
    ip link add "$tag" type bridge 2>/dev/null || return 1
    cluster_bridge=$tag
    ip addr add "$net.1/24" dev "$tag" && ip link set "$tag" up || return 1
    cluster_host_addr=$net.1
    for ((i = 0; i < n; i++)); do
        ns=$(cluster_netns_name "$(printf 'h%02d' "$i")")
        veth=$tag-$i
        ip netns add "$ns" || return 1
        cluster_netns+=("$ns")
        ip link add "$veth" type veth peer name eth0 netns "$ns" &&
            ip link set "$veth" master "$tag" && ip link set "$veth" up &&
            ip -n "$ns" link set lo up &&
            ip -n "$ns" addr add "$net.$((i + 10))/24" dev eth0 &&
            ip -n "$ns" link set eth0 up || return 1
        printf -v "cluster_addr_$i" '%s' "$net.$((i + 10))"
    done
}

cluster_start() {
    local dir=$1 n=$2 i node base pid conf nodes_conf waited
    cluster_dir=$dir
    mkdir -p "$dir"
    # munged wants every folder above its socket open to all (the caller's is a temporary one).
    chmod 0755 "$dir" "$(dirname -- "$dir")"
    conf=$dir/slurm.conf
    for ((i = 0; i < n; i++)); do
        cluster_nodes+=("$(printf 'h%02d' "$i")")
    done

    # munge with a key of its own.
    mkdir -m 0755 "$dir/munge"
    mungekey --create --keyfile="$dir/munge/munge.key" || return 1
    munged -F --socket="$dir/munge/socket" --key-file="$dir/munge/munge.key" \
        --pid-file="$dir/munge/munged.pid" --seed-file="$dir/munge/munged.seed" \
        --log-file="$dir/munge/munged.log" >"$dir/munge/stderr" 2>&1 &
    cluster_daemons+=($!)

    cluster_mode=loopback
    if [ "${RAY_SLURM_LOOPBACK:-}" != 1 ]; then
        if cluster_make_netns "$n"; then
            cluster_mode=netns
        else
            cluster_log "no network namespaces here; the nodes listen on loopback ports"
            for node in "${cluster_netns[@]}"; do
                ip netns del "$node" 2>/dev/null || true
            done
            cluster_netns=()
            [ -z "$cluster_bridge" ] || ip link del "$cluster_bridge" 2>/dev/null || true
            cluster_bridge=
        fi
    fi
    base=$(cluster_free_ports $((n + 1))) || { cluster_log "no free ports"; return 1; }
    nodes_conf=
    if [ "$cluster_mode" = netns ]; then
        for ((i = 0; i < n; i++)); do
            local addr_var=cluster_addr_$i
            nodes_conf+="NodeName=${cluster_nodes[i]} NodeHostname=$(hostname -s)"
            nodes_conf+=" NodeAddr=${!addr_var} Port=$((base + 1)) CPUs=1 State=UNKNOWN"$'\n'
        done
        ctl_addr=$cluster_host_addr
    else
        nodes_conf="NodeName=h[00-$(printf '%02d' $((n - 1)))] NodeHostname=$(hostname -s)"
        nodes_conf+=" NodeAddr=127.0.0.1 Port=[$((base + 1))-$((base + n))] CPUs=1"
        nodes_conf+=" State=UNKNOWN"$'\n'
        ctl_addr=127.0.0.1
    fi
    mkdir -p "$dir/state" "$dir/spool"
    cat >"$conf" <<EOF
ClusterName=raytest
SlurmctldHost=$(hostname -s)($ctl_addr)
SlurmctldPort=$base
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/socket,cred_expire=10
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool/%n
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd-%n.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd-%n.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SwitchType=switch/none
MpiDefault=none
ReturnToService=2
SlurmdTimeout=30
KillWait=5
SchedulerParameters=bf_interval=2
$nodes_conf
PartitionName=main Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
    export SLURM_CONF=$conf RAY_SLURM_CLUSTER=$dir

    for _ in $(seq 100); do
        [ ! -S "$dir/munge/socket" ] || break
        sleep 0.1
    done
    [ -S "$dir/munge/socket" ] || {
        cluster_log "munged did not start: $(cat "$dir/munge/stderr")"
        return 1
    }

    slurmctld -D -i -f "$conf" >"$dir/slurmctld.stderr" 2>&1 &
    cluster_daemons+=($!)
    for ((i = 0; i < n; i++)); do
        node=${cluster_nodes[i]}
        mkdir -p "$dir/spool/$node"
        if [ "$cluster_mode" = netns ]; then
            nsenter --net="/run/netns/$(cluster_netns_name "$node")" \
                slurmd -D -f "$conf" -N "$node" >"$dir/slurmd-$node.stderr" 2>&1 &
        else
            slurmd -D -f "$conf" -N "$node" \
                >"$dir/slurmd-$node.stderr" 2>&1 &
        fi
        cluster_daemons+=($!)
    done

    # Every node idle.
    for waited in $(seq 300); do
        [ "$(sinfo -h -N -o '%t' 2>/dev/null | grep -c '^idle$')" -lt "$n" ] || return 0
        sleep 0.1
    done
    cluster_log "the nodes did not come up: $(sinfo -N 2>&1)"
    tail -n 5 "$dir/slurmctld.log" >&2 2>/dev/null || true
    cluster_node_reasons >&2
    return 1
}

# Why the nodes that are not idle are not: each slurmd's own last errors (a slurmd that stops
# at its start says why only in its log), nodes with the same words given together.
cluster_node_reasons() {
    local node words
    local texts=()
    declare -A said=()
    for node in "${cluster_nodes[@]}"; do
        [ "$(sinfo -h -N -n "$node" -o '%t' 2>/dev/null)" != idle ] || continue
        words=$(cat "$cluster_dir/slurmd-$node.log" "$cluster_dir/slurmd-$node.stderr" \
            2>/dev/null | grep -E 'error|fatal' | sed 's/^\[[^]]*\] //' | tail -n 3)
        [ -n "$words" ] || words="(slurmd said nothing of an error)"
        [ -n "${said[$words]:-}" ] || texts+=("$words")
        said[$words]+=" $node"
    done
    for words in "${texts[@]}"; do
        echo "slurmd on${said[$words]}:"
        sed 's/^/  /' <<<"$words"
    done
}
