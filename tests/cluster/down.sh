#!/bin/bash
# Stops what up.sh started in STATE_DIR, by the process ids it recorded. Usage: down.sh STATE_DIR.
state=${1:?usage: down.sh STATE_DIR}
if [ "$(id -u)" -ne 0 ]; then
    echo "Skipped: the cluster tests need root to run Slurm and an sshd."
    exit 77 # CTest's skip code
fi
[ -d "$state" ] || exit 0
export SLURM_CONF=$state/slurm.conf

stop_pid_file() { # pid file, name
    local file=$1 pid
    [ -f "$file" ] || return 0
    pid=$(cat "$file" 2>/dev/null) || return 0
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
}

# Jobs first, so nothing the tests started outlives the cluster.
[ -f "$state/slurm.conf" ] && scancel --full --quiet -u root >/dev/null 2>&1 || true
stop_pid_file "$state/sshd.pid"
stop_pid_file "$state/slurmd.pid"
stop_pid_file "$state/slurmctld.pid"
stop_pid_file "$state/munge/munged.pid"
echo "Slurm and sshd in $state are down"
