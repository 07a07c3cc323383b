#!/bin/bash
# Brings up a single-node Slurm (munged, slurmctld, slurmd) and an sshd on loopback, all state in
# one folder, for the cluster tests. Usage: up.sh STATE_DIR. Writes STATE_DIR/env (to be sourced)
# and STATE_DIR/ssh_config. Needs root and the packages slurm-wlm, munge, openssh-server; exits
# with 77 (skipped) when not root.
set -euo pipefail

state=${1:?usage: up.sh STATE_DIR}
if [ "$(id -u)" -ne 0 ]; then
    echo "Skipped: the cluster tests need root to run Slurm and an sshd."
    exit 77 # CTest's skip code
fi
here=$(cd "$(dirname "$0")" && pwd)
"$here/down.sh" "$state" >/dev/null 2>&1 || true
rm -rf "$state"
mkdir -p "$state"
state=$(cd "$state" && pwd)
chmod 755 "$state"
cd "$state"

fail() {
    echo "up.sh: $*" >&2
    for log in munged.log slurmctld.log slurmd.log sshd.log; do
        [ -f "$state/$log" ] && { echo "--- $log" >&2; tail -n 30 "$state/$log" >&2; }
    done
    exit 1
}

# A free loopback port, so several builds on one machine do not collide.
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 20000))
        # Nothing answers there (bash's own /dev/tcp, so no extra tool is needed).
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return
        fi
    done
}

wait_for() { # seconds, description, command...
    local seconds=$1 what=$2
    shift 2
    local end=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $end ] || fail "$what did not come up"
        sleep 0.2
    done
}

node=$(hostname -s)
ctld_port=$(free_port)
slurmd_port=$(free_port)
ssh_port=$(free_port)

# munge: a key and a socket of our own.
mkdir -p munge
chmod 700 munge
dd if=/dev/urandom of=munge/munge.key bs=1024 count=1 status=none
chmod 400 munge/munge.key
munged --force --key-file="$state/munge/munge.key" --socket="$state/munge/munge.socket" \
    --pid-file="$state/munge/munged.pid" --seed-file="$state/munge/munged.seed" \
    --log-file="$state/munged.log" || fail "munged did not start"
wait_for 10 munged test -S "$state/munge/munge.socket"
chmod 755 munge

mkdir -p ctld slurmd
cat >slurm.conf <<CONF
ClusterName=quarntest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$state/munge/munge.socket
StateSaveLocation=$state/ctld
SlurmdSpoolDir=$state/slurmd
SlurmctldPidFile=$state/slurmctld.pid
SlurmdPidFile=$state/slurmd.pid
SlurmctldLogFile=$state/slurmctld.log
SlurmdLogFile=$state/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
ReturnToService=2
SwitchType=switch/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
SlurmdParameters=config_overrides
SchedulerType=sched/builtin
SchedulerParameters=sched_interval=1,defer_batch=0
MessageTimeout=5
SlurmdTimeout=30
SlurmctldTimeout=30
InactiveLimit=0
KillWait=2
MinJobAge=600
OverTimeLimit=0
DefMemPerCPU=100
NodeName=$node NodeAddr=127.0.0.1 CPUs=8 RealMemory=4000 State=UNKNOWN
PartitionName=debug Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$state/slurm.conf

slurmctld -i -f "$state/slurm.conf" || fail "slurmctld did not start"
wait_for 30 slurmctld scontrol ping
slurmd -f "$state/slurm.conf" || fail "slurmd did not start"
idle() { sinfo -h -n "$node" -o %t | grep -qE '^(idle|mix|alloc)'; }
wait_for 60 "the node" idle

# sshd on its own port with keys made for the test; root logs in with the test key only.
mkdir -p ssh /run/sshd
chmod 700 ssh
ssh-keygen -q -t ed25519 -N '' -f ssh/host_key
ssh-keygen -q -t ed25519 -N '' -f ssh/user_key
cp ssh/user_key.pub ssh/authorized_keys
echo "[127.0.0.1]:$ssh_port $(cat ssh/host_key.pub)" >ssh/known_hosts
cat >ssh/sshd_config <<CONF
ListenAddress 127.0.0.1
Port $ssh_port
HostKey $state/ssh/host_key
PidFile $state/sshd.pid
AuthorizedKeysFile $state/ssh/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
MaxStartups 50:30:100
SetEnv SLURM_CONF=$state/slurm.conf
CONF
"$(command -v sshd)" -f "$state/ssh/sshd_config" -E "$state/sshd.log" || fail "sshd did not start"
cat >ssh/config <<CONF
Host quarn-test-cluster
    HostName 127.0.0.1
    Port $ssh_port
    User root
    IdentityFile $state/ssh/user_key
    IdentitiesOnly yes
    UserKnownHostsFile $state/ssh/known_hosts
    GlobalKnownHostsFile /dev/null
    StrictHostKeyChecking yes
    BatchMode yes
CONF
wait_for 15 sshd ssh -F "$state/ssh/config" quarn-test-cluster true

cat >env <<ENV
export SLURM_CONF='$state/slurm.conf'
export QUARN_TEST_SSH_CONFIG='$state/ssh/config'
export QUARN_TEST_SSH_HOST='quarn-test-cluster'
ENV
echo "Slurm and sshd are up in $state"
