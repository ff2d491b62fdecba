#!/usr/bin/env bash
# The sweep on a live one-node Slurm: a munge daemon and the Slurm controller and node daemon
# started here with a configuration of their own in a temporary folder (the machine's own Slurm
# set-up, if any, is not touched), the guide's example sweep submitted with --slurm, its shards
# merged and compared byte for byte with the same sweep run locally; then a second sweep with
# one task cancelled, that task run again, and the merge compared again. Every daemon it
# started is stopped and its folder removed, also when a step fails. Needs root (it installs
# the packages when absent); skips (status 77) otherwise.
# Usage: slurm.sh PATH/TO/moveplate-sweep
set -euo pipefail
sweep=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "skipped: a live Slurm needs root"; exit 77; }
"$root/scripts/install-deps.sh" --cluster >/dev/null
work=$(mktemp -d /tmp/moveplate-slurm.XXXXXX)
chmod 755 "$work"
pids=()
stop() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$p" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do [ -f "$log" ] && { echo "== $log" >&2; tail -20 "$log" >&2; }; done
  exit 1
}
step() { echo "== $*"; }
host=$(hostname -s)
mkdir -p "$work"/{state,spool,munge,table}
chown munge:munge "$work/munge"
chmod 711 "$work/munge"

step "munge with a key and socket of its own"
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 2>/dev/null
chown munge:munge "$work/munge/munge.key"
chmod 400 "$work/munge/munge.key"
socket=$work/munge/munge.socket
setpriv --reuid=munge --regid=munge --init-groups munged --foreground --key-file="$work/munge/munge.key" \
  --socket="$socket" --pid-file="$work/munge/munged.pid" --seed-file="$work/munge/munge.seed" \
  --log-file="$work/munge.log" --force 2>"$work/munged.out" &
pids+=($!)
for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done
[ -S "$socket" ] || fail "munged did not start"

step "slurmctld and slurmd for the node $host (2 CPUs)"
ports=$((20000 + RANDOM % 20000))
cat >"$work/slurm.conf" <<CONF
ClusterName=moveplate-test
SlurmctldHost=$host
SlurmctldPort=$ports
SlurmdPort=$((ports + 1))
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
MaxArraySize=1001
NodeName=$host NodeAddr=127.0.0.1 CPUs=2 RealMemory=1000 State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
echo "CgroupPlugin=cgroup/v1" >"$work/cgroup.conf"
export SLURM_CONF=$work/slurm.conf
slurmctld -D -f "$SLURM_CONF" >"$work/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -N "$host" -f "$SLURM_CONF" >"$work/slurmd.out" 2>&1 &
pids+=($!)
idle=
for _ in $(seq 100); do
  state=$(sinfo -h -N -o '%t' 2>/dev/null || true)
  [ "$state" = idle ] && { idle=1; break; }
  sleep 0.2
done
[ -n "$idle" ] || fail "the node did not become idle (sinfo: $(sinfo -N 2>&1 | tail -1))"
sinfo -N

wait_job() { # JOB: until no task of it is queued or running
  for _ in $(seq 600); do
    [ -z "$(squeue -h -j "$1" 2>/dev/null)" ] && return 0
    sleep 0.5
  done
  fail "job $1 did not end"
}

args=("$root/examples/blue-distance.script" --vary D=10:120:10 --seeds 4)
step "the guide's sweep, locally"
"$sweep" "${args[@]}" --out "$work/table/local.csv" 2>/dev/null

step "the same sweep as a Slurm job array"
cd "$work/table"
# A space and a % in the table's path: the shell takes the one, Slurm's log names the other.
blue="$work/table/blue 5%a.csv"
job=$("$sweep" "${args[@]}" --slurm --slurm-tasks 4 --out "$blue" 2>"$work/submit.err")
cat "$work/submit.err"
wait_job "$job"
merge=$(grep -o 'moveplate-sweep .* --merge .*' "$work/submit.err")
eval "${merge/moveplate-sweep/\"$sweep\"}"
cmp "$blue" "$work/table/local.csv" || fail "the merged table differs from the local one"
for k in 0 1 2 3; do
  [ -f "$blue.shard-$k-of-4.log" ] || fail "no log $blue.shard-$k-of-4.log: $(ls "$work/table")"
done
! grep -l . "$work"/table/blue*.csv.shard-*.csv | xargs -d '\n' grep -l "^run \|error" || fail "a message in a shard table"
echo "merged table equals the local one: $(wc -l <"$blue") lines; the logs carry the path's own %"

step "a second sweep, its script written and submitted by hand, one task cancelled, that task run again"
"$sweep" "${args[@]}" --slurm-script "$work/table/again.sh" --slurm-tasks 4 --out "$work/table/again.csv"
job=$(sbatch --parsable --hold "$work/table/again.sh")
scancel "${job}_2"
scontrol release "$job"
wait_job "$job"
set +e
"$sweep" "${args[@]}" --merge "$work"/table/again.csv.shard-*-of-4.csv --out "$work/table/again.csv" 2>"$work/merge.err"
status=$?
set -e
[ "$status" -eq 2 ] && grep -q "no rows and no failure for run" "$work/merge.err" ||
  fail "a merge with a cancelled shard: status $status, $(cat "$work/merge.err")"
echo "the merge without shard 2 is refused: $(grep -o 'no rows.*' "$work/merge.err" | cut -c1-60)…"
again=$(sbatch --parsable --array=2 "$work/table/again.sh")
wait_job "$again"
"$sweep" "${args[@]}" --merge "$work"/table/again.csv.shard-*-of-4.csv --out "$work/table/again.csv"
cmp "$work/table/again.csv" "$work/table/local.csv" || fail "after running the cancelled task again, the table differs"
echo "after the cancelled task ran again the merged table equals the local one"
echo "slurm: all passed"
