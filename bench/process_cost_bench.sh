#!/usr/bin/env bash
# The cost of one short run of the tool, for scripts that start it once per
# file (find -exec, hooks, loops), beside its peers: each command is started
# COUNT times in a row by a small launcher (brevimo_process_cost: fork,
# exec, wait, output to /dev/null), ROUNDS rounds in a rotating order, and
# the table gives the median and the fastest time of one process, fork to
# exit, in microseconds, and each over sha256sum's on the same file. The
# commands:
#
#   brevimo --version, brevimo sha256 FILE and brevimo hmac-sha256
#     --key-file K FILE, on a 3-byte FILE;
#   sha256sum --version and sha256sum FILE, the peer;
#   openssl dgst -sha256 -hmac KEY FILE, the peer of the keyed digest;
#   with OLD_BREVIMO set, the same three runs of that program too (an
#     earlier build), side by side in the same rounds.
#
# The goal is checked on the medians: brevimo sha256 FILE at most 1.1 times
# sha256sum FILE. The load average of the machine is printed before and
# after: the times grow with the load, the ratios much less.
#
# usage: bench/process_cost_bench.sh [BREVIMO [ROUNDS [COUNT]]]
#   BREVIMO  the program (default build/release/tool/brevimo)
#   ROUNDS   rounds (default 7)
#   COUNT    processes of each command in a round (default 200)
# Environment:
#   OLD_BREVIMO     an earlier build to time beside it
#   BENCH_DIR       where the files go (default /dev/shm); removed at the end
#   LAUNCHER        brevimo_process_cost (default: beside the tool's build,
#                   built there when missing)
set -euo pipefail

brevimo=${1:-build/release/tool/brevimo}
rounds=${2:-7}
count=${3:-200}
dir=${BENCH_DIR:-/dev/shm}
old=${OLD_BREVIMO:-}
build_dir=$(cd "$(dirname "$brevimo")/.." && pwd)
launcher=${LAUNCHER:-$build_dir/bench/brevimo_process_cost}

for program in "$brevimo" sha256sum openssl; do
  if ! command -v "$program" >/dev/null; then
    echo "process_cost_bench: $program not found (scripts/install-deps installs the peers)" >&2
    exit 2
  fi
done
if [ ! -x "$launcher" ] && [ -f "$build_dir/build.ninja" ]; then
  cmake --build "$build_dir" --target brevimo_process_cost >/dev/null
fi
if [ ! -x "$launcher" ]; then
  echo "process_cost_bench: the launcher $launcher is not built" >&2
  exit 2
fi

work=$(mktemp -d "$dir/brevimo_process_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
file="$work/abc.txt"
key="$work/key"
printf abc >"$file"
printf 'the key of the benchmark' >"$key"
if [ "$("$brevimo" sha256 "$file")" != "$(sha256sum "$file")" ]; then
  echo "process_cost_bench: brevimo sha256 and sha256sum differ" >&2
  exit 1
fi

load_average() { cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown; }

commands=(
  -- "brevimo --version" "$brevimo" --version
  -- "brevimo sha256 FILE" "$brevimo" sha256 "$file"
  -- "brevimo hmac-sha256 --key-file K FILE" "$brevimo" hmac-sha256 --key-file "$key" "$file"
  -- "sha256sum --version" sha256sum --version
  -- "sha256sum FILE" sha256sum "$file"
  -- "openssl dgst -sha256 -hmac KEY FILE" openssl dgst -sha256 -hmac "$(cat "$key")" "$file"
)
if [ -n "$old" ]; then
  commands+=(
    -- "old: brevimo --version" "$old" --version
    -- "old: brevimo sha256 FILE" "$old" sha256 "$file"
    -- "old: brevimo hmac-sha256 --key-file K FILE" "$old" hmac-sha256 --key-file "$key" "$file"
  )
fi

echo "One process, fork to exit: $rounds rounds of $count processes of each command (microseconds)"
echo "load average before: $(load_average)"
results=$("$launcher" --rounds "$rounds" --count "$count" "${commands[@]}")
echo "load average after: $(load_average)"
reference=$(awk '$3 == "sha256sum" && $4 == "FILE" { print $1 }' <<<"$results")
printf '%-46s %12s %12s %16s\n' command "median (us)" "fastest (us)" "x sha256sum FILE"
while read -r median fastest label; do
  printf '%-46s %12.1f %12.1f %15.2fx\n' "$label" "$median" "$fastest" \
    "$(awk -v m="$median" -v r="$reference" 'BEGIN { print m / r }')"
done <<<"$results"
echo
ours=$(awk '$3 == "brevimo" && $4 == "sha256" { print $1 }' <<<"$results")
awk -v b="$ours" -v s="$reference" 'BEGIN {
  printf "%-58s %6.2f (goal: at most 1.10) %s\n", "brevimo sha256 FILE / sha256sum FILE, time:", b / s,
    (b <= 1.1 * s) ? "met" : "MISSED"
}'
