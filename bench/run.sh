#!/usr/bin/env bash
# The benchmark: builds the program as the release preset ships it and the floor, generates OPUS
# user files of 500 (a typical board, where the start-up weighs most), 10,000, 100,000 and
# 1,000,000 users, times whole runs of migral against the floor (the bare system calls a
# conversion needs, the lock, the reservation and the flush of the list included), and prints
# users per second, the ratio, peak resident memory and the system calls per user; then what the
# flush before the end costs at 500 and 1,000,000 users. Then one run over a sparse source past
# 2 GiB.
#
#   bench/run.sh                            all of it (a few minutes, under 1 GB of disk at the peak)
#   RUNS=3 SHORT_RUNS=51 bench/run.sh       fewer runs per size (the median is quoted); SHORT_RUNS
#                                           is for the runs of a few milliseconds (500 users, none)
#
# Peak memory needs GNU time (Debian package time), the system-call count strace (package
# strace), the instruction count valgrind (package valgrind); without them those figures are left
# out and the rest still runs.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."

runs=${RUNS:-7}
# A run of 500 users takes about a millisecond, where the machine's noise is large against it: many
# more runs keep its median steady.
short_runs=${SHORT_RUNS:-301}
work=$(mktemp -d "${TMPDIR:-/tmp}/migral-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake --preset release >/dev/null
cmake --build --preset release --target migral >/dev/null
migral=$PWD/build-release/src/migral
c++ -std=c++20 -O2 -o "$work/floor" bench/floor.cpp
c++ -std=c++20 -O2 -o "$work/make_source" bench/make_source.cpp

source_file=$work/USER.DAT
target_file=$work/out/USERLIST.BBS
floor=("$work/floor" "$source_file" "$target_file")

# The replies name the source and the target directory, as an operator would type them.
printf '%s\r\n%s\r\n' "$source_file" "$work/out" >"$work/replies"
mkdir -p "$work/out"

gnu_time=
if /usr/bin/time --version 2>&1 | grep -q 'GNU'; then
  gnu_time=/usr/bin/time
else
  echo "GNU time not found (Debian package time): no peak memory"
fi
if ! command -v strace >/dev/null; then
  echo "strace not found (Debian package strace): no system-call count"
fi
if ! command -v valgrind >/dev/null; then
  echo "valgrind not found (Debian package valgrind): no instruction count"
fi

# One run of the command on a fresh target, the replies on standard input and standard output
# thrown away; prints its wall time in nanoseconds. The clock is the shell's own, read without
# starting a process, so that nothing but the run falls between its two readings.
timed_run() {
  rm -f "$target_file"
  local start end
  start=${EPOCHREALTIME/[.,]/}
  "$@" <"$work/replies" >/dev/null
  end=${EPOCHREALTIME/[.,]/}
  echo $(((end - start) * 1000))
}

median() { sort -n | sed -n "$(((count + 1) / 2))p"; }

# A benchmark that converts nothing measures nothing: every user must be in the target.
check_target() {
  local size
  size=$(stat -c %s "$target_file")
  if ((size != $1 * 152)); then
    echo "migral wrote $size bytes for $1 users" >&2
    exit 1
  fi
}

peak_kib() {
  if [[ -z $gnu_time ]]; then
    echo "-"
    return
  fi
  rm -f "$target_file"
  "$gnu_time" -f '%M' -o "$work/time.txt" "$migral" <"$work/replies" >/dev/null
  tail -n 1 "$work/time.txt"
}

# Times migral and the floor on a source of the given size, their runs taken in turn so that a
# change in the machine's load falls on both, as many times as given (default: RUNS); prints
# users, both medians and the peak memory.
measure() {
  local users=$1 count=${2:-$runs} migral_times=() floor_times=()
  "$work/make_source" "$source_file" "$users"
  # One run first, so that every timed run finds the source in the page cache.
  timed_run "$migral" >/dev/null
  check_target "$users"
  for ((run = 0; run < count; run++)); do
    migral_times+=("$(timed_run "$migral")")
    floor_times+=("$(timed_run "${floor[@]}")")
  done
  echo "$users" \
    "$(printf '%s\n' "${migral_times[@]}" | median)" \
    "$(printf '%s\n' "${floor_times[@]}" | median)" \
    "$(peak_kib)"
}

echo "median of $runs runs each ($short_runs for no users and 500), standard output to /dev/null"
# What a run costs before and after its users: the start-up, the dialogue, the opens, the end.
measure 0 "$short_runs" | awk '{
  printf "start-up and end (no users): migral %.2f ms, floor %.2f ms\n", $2 / 1e6, $3 / 1e6 }'
printf '%-10s %15s %15s %15s %16s\n' users 'migral users/s' 'floor users/s' 'migral / floor' \
  'peak RSS (KiB)'
for users in 500 10000 100000 1000000; do
  size_runs=$runs
  ((users > 500)) || size_runs=$short_runs
  measure "$users" "$size_runs" | awk '{
    printf "%-10d %15.0f %15.0f %15.3f %16s\n", $1, $1 / ($2 / 1e9), $1 / ($3 / 1e9), $2 / $3, $4 }'
done

# What putting the list on the medium costs: the floor's runs with the flushes and without them,
# taken in turn, on a fresh list each time (so its folder is flushed too).
flush_cost() {
  local users=$1 count=$2 with=() without=()
  "$work/make_source" "$source_file" "$users"
  for ((run = 0; run < count; run++)); do
    with+=("$(timed_run "${floor[@]}")")
    without+=("$(timed_run "${floor[@]}" --no-flush)")
  done
  echo "$users" "$(printf '%s\n' "${with[@]}" | median)" "$(printf '%s\n' "${without[@]}" | median)"
}
echo
echo "the flush before the end (the floor with it, less without; median of each):"
for users in 500 1000000; do
  size_runs=$runs
  ((users > 500)) || size_runs=$short_runs
  flush_cost "$users" "$size_runs" | awk '{
    printf "  %d users: %.2f ms (%.2f ms against %.2f ms)\n", $1, ($2 - $3) / 1e6, $2 / 1e6, $3 / 1e6 }'
done

# System calls per user: the difference between two sizes leaves out the start-up and the end.
if command -v strace >/dev/null; then
  # Every call strace -c -f counts, by name.
  count_calls() {
    "$work/make_source" "$source_file" "$1"
    rm -f "$target_file"
    strace -c -f -o "$work/strace.txt" "$migral" <"$work/replies" >/dev/null
    awk '$NF != "total" && $4 ~ /^[0-9]+$/ { print $NF, $4 }' "$work/strace.txt"
  }
  # The reads and writes by the size asked for and the size obtained, and every positioning.
  count_transfers() {
    "$work/make_source" "$source_file" "$1"
    rm -f "$target_file"
    strace -f -qq -s 0 -e trace=read,write,pread64,pwrite64,readv,writev,lseek \
      -o "$work/trace.txt" "$migral" <"$work/replies" >/dev/null
    sed -nE 's/^[0-9]+ +([a-z0-9]+)\((.*), ([0-9]+)\) += ([0-9-]+).*$/\1 \3 \4/p
             s/^[0-9]+ +(lseek)\(.*$/\1 - -/p' "$work/trace.txt" |
      awk '{ n[$1 " of " $2 " bytes, " $3 " done"]++ } END { for (k in n) print k "\t" n[k] }'
  }
  per_user() {
    awk -F '\t' -v users="$3" 'FNR == NR { a[$1] = $2; next } { b[$1] = $2 }
      END {
        for (k in b) if (b[k] != a[k]) printf "  %-34s %.3f\n", k, (b[k] - a[k]) / users
        for (k in a) if (!(k in b)) printf "  %-34s %.3f\n", k, -a[k] / users
      }' "$1" "$2" | sort
  }
  count_calls 10000 | tr ' ' '\t' >"$work/calls.small"
  count_calls 20000 | tr ' ' '\t' >"$work/calls.large"
  count_transfers 10000 >"$work/transfers.small"
  count_transfers 20000 >"$work/transfers.large"
  echo
  echo "system calls per user (strace -c -f, 20,000 users less 10,000; calls not listed: 0):"
  per_user "$work/calls.small" "$work/calls.large" 10000
  echo "of which transfers, by size (strace -f):"
  per_user "$work/transfers.small" "$work/transfers.large" 10000
fi

# The program's own work per user, free of the machine's noise: the instructions it runs in user
# space, beside the floor's (valgrind --tool=callgrind, 20,000 users less 10,000).
if command -v valgrind >/dev/null; then
  instructions() {
    "$work/make_source" "$source_file" "$1"
    rm -f "$target_file"
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "${@:2}" \
      <"$work/replies" 2>&1 >/dev/null | sed -n 's/.*Collected : //p'
  }
  migral_small=$(instructions 10000 "$migral")
  migral_large=$(instructions 20000 "$migral")
  floor_small=$(instructions 10000 "${floor[@]}")
  floor_large=$(instructions 20000 "${floor[@]}")
  echo
  awk -v ms="$migral_small" -v ml="$migral_large" -v fs="$floor_small" -v fl="$floor_large" \
    'BEGIN { printf "user-space instructions per user (callgrind): migral %.0f, floor %.0f\n",
      (ml - ms) / 10000, (fl - fs) / 10000 }'
fi

# Past 2 GiB: 2,200,000 slots, one run each.
users=2200000
runs=1
measure "$users" | awk '{
  rss = $4 == "-" ? "not measured" : $4 " KiB"
  printf "\nsparse source of %d users (%.2f GiB): migral %.0f users/s, floor %.0f users/s, " \
    "ratio %.3f, peak RSS %s\n", $1, $1 * 1024 / 2^30, $1 / ($2 / 1e9), $1 / ($3 / 1e9),
    $2 / $3, rss }'
