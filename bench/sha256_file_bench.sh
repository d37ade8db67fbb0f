#!/usr/bin/env bash
# Times `brevimo sha256` on one large file on tmpfs beside `openssl dgst
# -sha256` and coreutils `sha256sum`: the three run in turn, in a rotating
# order, RUNS times each; the table gives the median and the fastest wall
# time, and the median CPU time (user + system), which another load on the
# machine disturbs less. The goals are checked on the wall medians. Then the tool's peak memory on a 1 MiB file and on the large one
# (GNU time), which should be the same: it reads in fixed 1 MiB chunks.
#
# usage: bench/sha256_file_bench.sh [BREVIMO [SIZE_MIB [RUNS]]]
#   BREVIMO   the program (default build/release/tool/brevimo)
#   SIZE_MIB  the file size (default 1024, 1 GiB)
#   RUNS      runs of each program (default 9)
# The file goes to BENCH_DIR (default /dev/shm) and is removed at the end.
set -euo pipefail

brevimo=${1:-build/release/tool/brevimo}
size_mib=${2:-1024}
runs=${3:-9}
dir=${BENCH_DIR:-/dev/shm}

for program in "$brevimo" openssl sha256sum /usr/bin/time; do  # time: GNU time
  if ! command -v "$program" >/dev/null; then
    echo "sha256_file_bench: $program not found (scripts/install-deps installs the peers)" >&2
    exit 2
  fi
done

big=$(mktemp "$dir/brevimo_bench_big.XXXXXX")
small=$(mktemp "$dir/brevimo_bench_small.XXXXXX")
trap 'rm -f "$big" "$small"' EXIT
head -c "$((size_mib << 20))" /dev/urandom >"$big"
head -c "$((1 << 20))" /dev/urandom >"$small"

names=(brevimo openssl sha256sum)
commands=("$brevimo sha256" "openssl dgst -sha256 -r" "sha256sum")

# The three must agree before their times mean anything.
expected=$(sha256sum "$big" | cut -c1-64)
for i in "${!names[@]}"; do
  got=$(${commands[$i]} "$big" | cut -c1-64)
  if [ "$got" != "$expected" ]; then
    echo "sha256_file_bench: ${names[$i]} printed $got, expected $expected" >&2
    exit 1
  fi
done

# One run: "<wall> <cpu>" in seconds (cpu = user + system), from GNU time.
measure() {
  /usr/bin/time -f '%e %U %S' "$@" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }'
}

declare -A walls cpus
for ((run = 0; run < runs; run++)); do
  for ((k = 0; k < ${#names[@]}; k++)); do
    i=$(((k + run) % ${#names[@]}))
    read -r wall cpu < <(measure ${commands[$i]} "$big")
    walls[${names[$i]}]+="$wall "
    cpus[${names[$i]}]+="$cpu "
  done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
fastest() { tr ' ' '\n' | grep . | sort -n | head -1; }

echo "SHA-256 of a ${size_mib} MiB file in $dir, $runs runs each (seconds)"
printf '%-10s %12s %12s %12s %9s\n' program "wall median" "wall fastest" "CPU median" "MiB/s"
declare -A medians
for name in "${names[@]}"; do
  medians[$name]=$(echo "${walls[$name]}" | median)
  printf '%-10s %12.2f %12.2f %12.2f %9.0f\n' "$name" "${medians[$name]}" \
    "$(echo "${walls[$name]}" | fastest)" "$(echo "${cpus[$name]}" | median)" \
    "$(echo "$size_mib ${medians[$name]}" | awk '{ print $1 / $2 }')"
done

echo
awk -v b="${medians[brevimo]}" -v o="${medians[openssl]}" -v s="${medians[sha256sum]}" 'BEGIN {
  printf "brevimo / openssl:   %.2fx the time (goal: at most 1.10x) %s\n", b / o, (b <= 1.1 * o) ? "met" : "MISSED"
  printf "sha256sum / brevimo: %.2fx faster (goal: at least 3x) %s\n", s / b, (s >= 3 * b) ? "met" : "MISSED"
}'

peak() { /usr/bin/time -f '%M' "$brevimo" sha256 "$1" 2>&1 >/dev/null | tail -1; }
echo "brevimo peak memory (max RSS): $(peak "$small") KiB for 1 MiB, $(peak "$big") KiB for ${size_mib} MiB"
