#!/usr/bin/env bash
# Times `brevimo sha256` on files in tmpfs beside its peers, three loads:
#
#   one large file (SIZE_MIB, 1 GiB): brevimo, `openssl dgst -sha256` and
#     coreutils `sha256sum`; and the tool's speed beside the engines' own
#     in-memory bulk speed, the Google Benchmark row sha256/<path>/1048576 of
#     brevimo_bench (one 1 MiB buffer hashed again and again, CPU time);
#   8 files x 128 MiB and 20000 files x 4 KiB: brevimo (its default -j, the
#     CPUs of the process), `openssl dgst -sha256`, `sha256sum`,
#     `hashdeep -c sha256` (threads of its own, one per CPU) and
#     `xargs -P<CPUs> -n1 openssl dgst -sha256` (`-n 2000` for the small
#     files: one openssl per file would measure process starts); for the
#     small files, the floor of their system calls too: brevimo_read_floor,
#     which only opens, reads to the end and closes each file, with as many
#     threads as brevimo has workers.
#
# With OLD_BREVIMO set, that program (an earlier build) runs beside brevimo
# in every load, in the same rotation.
#
# The programs of a load run in turn, in a rotating order, RUNS times each;
# each table gives the median and the fastest wall time, the median CPU
# time (user + system, of the program and its children) and the program's
# median wall time over brevimo's (timed by perf stat where it runs, else
# GNU time). The goals are checked on the wall
# medians, side by side in this one run. The load average of the machine
# is printed before and after: other work on the machine slows the
# programs that use every CPU (brevimo, hashdeep, xargs -P) more than those
# that use one, so ratios measured on a busy machine understate them.
# Then the tool's peak memory on each load (GNU time).
#
# usage: bench/sha256_file_bench.sh [BREVIMO [SIZE_MIB [RUNS]]]
#   BREVIMO   the program (default build/release/tool/brevimo)
#   SIZE_MIB  the size of the one large file (default 1024, 1 GiB)
#   RUNS      runs of each program on the large file (default 9)
# Environment:
#   BENCH_DIR        where the files go (default /dev/shm); removed at the end
#   BENCH_LOADS      the loads to run, of "one large many-small" (default all)
#   MANY_RUNS        runs of each program on the loads of many files (default 5)
#   BENCH_PROGRAM    brevimo_bench (default: beside the tool's build, built
#                    there when missing)
#   FLOOR_PROGRAM    brevimo_read_floor (default: beside the tool's build,
#                    built there when missing)
#   OLD_BREVIMO      an earlier build of the tool, timed beside it
set -euo pipefail

brevimo=${1:-build/release/tool/brevimo}
size_mib=${2:-1024}
runs=${3:-9}
dir=${BENCH_DIR:-/dev/shm}
loads=${BENCH_LOADS:-one large many-small}
many_runs=${MANY_RUNS:-5}
build_dir=$(cd "$(dirname "$brevimo")/.." && pwd)
bench_program=${BENCH_PROGRAM:-$build_dir/bench/brevimo_bench}
floor_program=${FLOOR_PROGRAM:-$build_dir/bench/brevimo_read_floor}
old=${OLD_BREVIMO:-}
cpus=$(nproc)
if [ ! -x "$floor_program" ] && [ -f "$build_dir/build.ninja" ]; then
  cmake --build "$build_dir" --target brevimo_read_floor >/dev/null
fi

for program in "$brevimo" openssl sha256sum hashdeep xargs split /usr/bin/time; do  # time: GNU time
  if ! command -v "$program" >/dev/null; then
    echo "sha256_file_bench: $program not found (scripts/install-deps installs the peers)" >&2
    exit 2
  fi
done

work=$(mktemp -d "$dir/brevimo_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

load_average() { cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown; }

# One run: "<wall> <cpu>" in seconds (cpu = user + system, of the program
# and its children). The program is started from a small process, so that
# nothing but the program is timed (bash's own time would count its
# expansion of thousands of arguments): perf stat, which reads the clock to
# the microsecond, where it runs, else GNU time, to the hundredth.
if perf stat -e task-clock true >/dev/null 2>&1; then
  timer="perf stat"
  measure() {
    perf stat -e task-clock "$@" 2>&1 >/dev/null | awk '
      /seconds time elapsed/ { wall = $1 } /seconds user/ { cpu += $1 } /seconds sys/ { cpu += $1 }
      END { printf "%.3f %.3f\n", wall, cpu }'
  }
else
  timer="GNU time"
  measure() {
    /usr/bin/time -f '%e %U %S' "$@" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }'
  }
fi
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
fastest() { tr ' ' '\n' | grep . | sort -n | head -1; }
peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }

# run_load TITLE RUNS: runs the programs named in $names, each with the
# command line in the array named cmd_<i>, and prints the table. The wall
# medians are left in the array medians, by name.
declare -A medians
run_load() {
  local title=$1 count=$2 run k i name wall cpu
  local -a argv
  local -A walls=() cpus_used=()
  echo "=== $title, $count runs each (seconds); load average before: $(load_average)"
  for ((run = 0; run < count; run++)); do
    for ((k = 0; k < ${#names[@]}; k++)); do
      i=$(((k + run) % ${#names[@]}))
      eval "argv=(\"\${cmd_$i[@]}\")"
      read -r wall cpu < <(measure "${argv[@]}")
      walls[${names[$i]}]+="$wall "
      cpus_used[${names[$i]}]+="$cpu "
    done
  done
  printf '%-24s %12s %12s %12s %14s\n' program "wall median" "wall fastest" "CPU median" "x brevimo"
  for name in "${names[@]}"; do
    medians[$name]=$(echo "${walls[$name]}" | median)
  done
  for name in "${names[@]}"; do
    printf '%-24s %12.3f %12.3f %12.3f %13.2fx\n' "$name" "${medians[$name]}" \
      "$(echo "${walls[$name]}" | fastest)" "$(echo "${cpus_used[$name]}" | median)" \
      "$(echo "${medians[$name]} ${medians[brevimo]}" | awk '{ print $1 / $2 }')"
  done
  echo "load average after: $(load_average)"
}

# goal TEXT RATIO MINIMUM: prints the ratio and whether it reaches MINIMUM.
goal() {
  awk -v text="$1" -v r="$2" -v min="$3" 'BEGIN {
    printf "%-58s %6.2f (goal: at least %s) %s\n", text, r, min, (r >= min) ? "met" : "MISSED"
  }'
}

# expect_same_as_sha256sum FILE...: the tool must print what sha256sum prints.
expect_same_as_sha256sum() {
  if ! cmp -s <("$brevimo" sha256 "$@") <(sha256sum "$@"); then
    echo "sha256_file_bench: brevimo sha256 and sha256sum differ on $# files" >&2
    exit 1
  fi
}

echo "SHA-256 of files in $dir; $cpus CPUs; brevimo sha256 with its default -j ($cpus); timed by $timer"
echo

if [[ " $loads " == *" one "* ]]; then
  big="$work/big.bin"
  small="$work/small.bin"
  head -c "$((size_mib << 20))" /dev/urandom >"$big"
  head -c "$((1 << 20))" /dev/urandom >"$small"
  expected=$(sha256sum "$big" | cut -c1-64)
  for check in "$brevimo sha256" "openssl dgst -sha256 -r"; do
    got=$($check "$big" | cut -c1-64)
    if [ "$got" != "$expected" ]; then
      echo "sha256_file_bench: $check printed $got, expected $expected" >&2
      exit 1
    fi
  done
  names=(brevimo openssl sha256sum)
  cmd_0=("$brevimo" sha256 "$big")
  cmd_1=(openssl dgst -sha256 "$big")
  cmd_2=(sha256sum "$big")
  if [ -n "$old" ]; then
    names+=("old brevimo")
    cmd_3=("$old" sha256 "$big")
  fi
  run_load "One file of $size_mib MiB" "$runs"

  # The engines' in-memory bulk speed, from the benchmark program.
  bulk=""
  if [ ! -x "$bench_program" ] && [ -f "$build_dir/build.ninja" ]; then
    cmake --build "$build_dir" --target brevimo_bench >/dev/null
  fi
  if [ -x "$bench_program" ]; then
    csv="$work/bulk.csv"
    "$bench_program" --benchmark_filter='^sha256/[^/]+/1048576$' --benchmark_out="$csv" \
      --benchmark_out_format=csv >/dev/null
    # "sha256/<path>/1048576_median",...: field 6 is bytes per second.
    read -r bulk_path bulk < <(awk -F, '$1 ~ /^"sha256\/[^\/]+\/1048576_median"$/ && $1 !~ /openssl/ {
      split($1, part, "/"); printf "%s %.0f\n", part[2], $6 / 1048576 }' "$csv")
  fi
  echo
  awk -v b="${medians[brevimo]}" -v o="${medians[openssl]}" -v s="${medians[sha256sum]}" 'BEGIN {
    printf "%-58s %6.2f (goal: at most 1.10) %s\n", "brevimo / openssl, time:", b / o, (b <= 1.1 * o) ? "met" : "MISSED"
  }'
  goal "sha256sum / brevimo, time:" "$(echo "${medians[sha256sum]} ${medians[brevimo]}" | awk '{ print $1 / $2 }')" 3
  if [ -n "$bulk" ]; then
    tool_speed=$(echo "$size_mib ${medians[brevimo]}" | awk '{ printf "%.0f", $1 / $2 }')
    echo "brevimo on the file: $tool_speed MiB/s; the $bulk_path path in memory (brevimo_bench): $bulk MiB/s"
    goal "brevimo on the file / the kernel in memory, speed:" "$(echo "$tool_speed $bulk" | awk '{ print $1 / $2 }')" 0.95
  else
    echo "brevimo_bench not found ($bench_program): no in-memory bulk speed to compare with"
  fi
  echo "brevimo peak memory (max RSS): $(peak "$brevimo" sha256 "$small") KiB for 1 MiB," \
    "$(peak "$brevimo" sha256 "$big") KiB for $size_mib MiB"
  rm -f "$big" "$small"
  echo
fi

# The peers of the loads of many files. $files holds the files of the load;
# FLOOR (yes or no) adds the floor of the system calls.
many_load() {
  local title=$1 per_xargs=$2 floor=$3
  printf '%s\0' "${files[@]}" >"$work/list"
  expect_same_as_sha256sum "${files[@]}"
  names=(brevimo openssl sha256sum "hashdeep -c sha256" "xargs -P$cpus -n$per_xargs openssl")
  cmd_0=("$brevimo" sha256 "${files[@]}")
  cmd_1=(openssl dgst -sha256 "${files[@]}")
  cmd_2=(sha256sum "${files[@]}")
  cmd_3=(hashdeep -c sha256 "${files[@]}")
  cmd_4=(xargs -0 -a "$work/list" -P "$cpus" -n "$per_xargs" openssl dgst -sha256)
  if [ "$floor" = yes ]; then
    if [ ! -x "$floor_program" ]; then
      echo "sha256_file_bench: $floor_program not found: no floor" >&2
    else
      cmd_5=("$floor_program" "$cpus" "${files[@]}")
      names+=("floor: open, read, close")
    fi
  fi
  if [ -n "$old" ]; then
    eval "cmd_${#names[@]}=(\"\$old\" sha256 \"\${files[@]}\")"
    names+=("old brevimo")
  fi
  run_load "$title" "$many_runs"
}

if [[ " $loads " == *" large "* ]]; then
  mkdir "$work/large"
  files=()
  for i in 0 1 2 3 4 5 6 7; do
    head -c $((128 << 20)) /dev/urandom >"$work/large/f$i"
    files+=("$work/large/f$i")
  done
  many_load "8 files x 128 MiB" 1 no
  echo
  goal "openssl / brevimo, time:" "$(echo "${medians[openssl]} ${medians[brevimo]}" | awk '{ print $1 / $2 }')" 3.0
  goal "xargs -P$cpus -n1 openssl / brevimo, time:" \
    "$(echo "${medians[xargs -P$cpus -n1 openssl]} ${medians[brevimo]}" | awk '{ print $1 / $2 }')" 1.6
  echo "brevimo peak memory (max RSS): $(peak "${cmd_0[@]}") KiB"
  rm -rf "$work/large"
  echo
fi

if [[ " $loads " == *" many-small "* ]]; then
  mkdir "$work/small"
  head -c $((20000 * 4096)) /dev/urandom | split -b 4096 -a 5 -d - "$work/small/f"
  files=("$work"/small/f*)
  many_load "20000 files x 4 KiB" 2000 yes
  echo
  goal "openssl / brevimo, time:" "$(echo "${medians[openssl]} ${medians[brevimo]}" | awk '{ print $1 / $2 }')" 2.4
  if [ -n "${medians[floor: open, read, close]:-}" ]; then
    goal "the floor / brevimo, time:" \
      "$(echo "${medians[floor: open, read, close]} ${medians[brevimo]}" | awk '{ print $1 / $2 }')" 0.9
  fi
  echo "brevimo peak memory (max RSS): $(peak "${cmd_0[@]}") KiB"
  rm -rf "$work/small"
fi
