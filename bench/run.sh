#!/usr/bin/env bash
# The benchmark: builds the program as the release preset ships it and the two floors, generates
# OPUS user files of 500 (a typical board, where the start-up weighs most), 10,000, 100,000,
# 1,000,000 and 2,200,000 users (a sparse source past 2 GiB), and runs migral and both floors in
# turn on each, with standard output to /dev/null and to a file, into a new list each time; then
# the same at 10,000, 100,000 and 1,000,000 users as an update in place of a list of the same
# length, which migral reads ahead of its overwriting and the floors do not. The floors are the
# bare system calls of a conversion, the lock, the reservation and the flush of the list included:
# the four-call floor reads one slot a call and writes the progress line's CR LF apart from its
# text, the two-call floor reads the source in blocks of 64 KiB and writes one record and one line
# per user. For each size it prints the CPU time the system accounted to each run (the median), the
# medians of migral's time over each floor's, run by run, and migral's memory; then
# the start and end of a run, what the flush before the end costs, the wall time of a run with a
# cold cache (as root), what a backup of the list costs (a copy, and a clone on Btrfs as root),
# what a listing of the source costs beside its conversion, the system calls per user and the
# user-space instructions per user.
#
#   bench/run.sh                           all of it (about 35 minutes, 1.3 GB of disk at the peak)
#   RUNS=5 MID_RUNS=11 SHORT_RUNS=31 bench/run.sh
#                                          fewer runs: RUNS for 1,000,000 users and more (11),
#                                          MID_RUNS for 10,000 and 100,000 (31), SHORT_RUNS for the
#                                          runs of a few milliseconds, 500 users and none (301),
#                                          COLD_RUNS for the pairs with a cold cache (11),
#                                          BACKUP_RUNS for those of the backup (11)
#   MIGRAL=path/to/migral bench/run.sh     times that program instead of building one
#
# The system-call count needs strace (Debian package strace), the instruction count valgrind
# (package valgrind), the cold cache root, the clone root and btrfs-progs; without them those
# figures are left out and the rest still runs.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."

runs=${RUNS:-11}
mid_runs=${MID_RUNS:-31}
# A run of 500 users takes about a millisecond, where the machine's noise is large against it: many
# more runs keep its median steady.
short_runs=${SHORT_RUNS:-301}
work=$(mktemp -d "${TMPDIR:-/tmp}/migral-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [[ -n ${MIGRAL:-} ]]; then
  migral=$(realpath "$MIGRAL")
else
  cmake --preset release >/dev/null
  cmake --build --preset release --target migral >/dev/null
  migral=$PWD/build-release/src/migral
fi
for tool in floor make_source child_cpu peak_memory; do
  c++ -std=c++20 -O2 -o "$work/$tool" "bench/$tool.cpp"
done

source_file=$work/USER.DAT
target_file=$work/out/USERLIST.BBS
shown_file=$work/shown
floor2=("$work/floor" 2 "$source_file" "$target_file")
floor4=("$work/floor" 4 "$source_file" "$target_file")

# The replies name the source and the target directory, as an operator would type them.
printf '%s\r\n%s\r\n' "$source_file" "$work/out" >"$work/replies"
mkdir -p "$work/out"

if ! command -v strace >/dev/null; then
  echo "strace not found (Debian package strace): no system-call count"
fi
if ! command -v valgrind >/dev/null; then
  echo "valgrind not found (Debian package valgrind): no instruction count"
fi

# Which list each run writes into: a new one (the list is removed before each run), or the one
# the run before left, of the same length, which an update in place overwrites record by record.
list_mode=new
fresh_list() {
  if [[ $list_mode == new ]]; then
    rm -f "$target_file"
  fi
}

# One run of the command, the replies on standard input and standard output to the given file;
# prints the CPU time of the run in nanoseconds.
cpu_run() {
  local output=$1
  shift
  fresh_list
  local cpu rss status
  read -r cpu rss status < <("$work/child_cpu" "$work/replies" "$output" "$@")
  if ((status != 0)); then
    echo "$* ended with status $status" >&2
    exit 1
  fi
  echo "$cpu"
}

# One run of migral as cpu_run makes it, stopped just before its end to read its memory: prints
# its peak resident memory and, of what it holds then, its own (anonymous) memory, in KiB.
memory_run() {
  fresh_list
  local peak own file
  read -r peak own file < <("$work/peak_memory" "$work/replies" "$1" "$migral")
  echo "$peak $own"
}

# One run as cpu_run, timed by the wall clock instead: prints its wall time in nanoseconds. The
# clock is the shell's own, read without starting a process, so that nothing but the run falls
# between its two readings.
timed_run() {
  fresh_list
  local start end
  start=${EPOCHREALTIME/[.,]/}
  "$@" <"$work/replies" >/dev/null
  end=${EPOCHREALTIME/[.,]/}
  echo $(((end - start) * 1000))
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# A benchmark that converts nothing measures nothing: every user must be in the target.
check_target() {
  local size
  size=$(stat -c %s "$target_file")
  if ((size != $1 * 152)); then
    echo "migral wrote $size bytes for $1 users" >&2
    exit 1
  fi
}

# Runs migral and both floors in turn on a source of the given size, standard output going to the
# given file, so that a change in the machine's load falls on all three, as many times as given;
# prints users, the median CPU time of each (migral, two-call floor, four-call floor), the medians
# of migral's time over each floor's run by run, and migral's memory (memory_run).
measure() {
  local users=$1 count=$2 output=$3 runs_file=$work/runs
  "$work/make_source" "$source_file" "$users"
  # An update in place is of a list as long as the source's, which the first run makes.
  rm -f "$target_file"
  # One run first, so that every timed run finds the source in the page cache.
  cpu_run "$output" "$migral" >/dev/null
  check_target "$users"
  : >"$runs_file"
  for ((run = 0; run < count; run++)); do
    local m f2 f4
    m=$(cpu_run "$output" "$migral")
    f2=$(cpu_run "$output" "${floor2[@]}")
    f4=$(cpu_run "$output" "${floor4[@]}")
    echo "$m $f2 $f4" >>"$runs_file"
  done
  echo "$users" \
    "$(awk '{ print $1 }' "$runs_file" | median)" \
    "$(awk '{ print $2 }' "$runs_file" | median)" \
    "$(awk '{ print $3 }' "$runs_file" | median)" \
    "$(awk '{ print $1 / $2 }' "$runs_file" | median)" \
    "$(awk '{ print $1 / $3 }' "$runs_file" | median)" \
    "$(memory_run "$output")"
}

runs_for() {
  if (($1 <= 500)); then
    echo "$short_runs"
  elif (($1 <= 100000)); then
    echo "$mid_runs"
  else
    echo "$runs"
  fi
}

echo "CPU time (user and system) of each run, median of $short_runs runs for 500 users and none," \
  "$mid_runs for 10,000 and 100,000, $runs above; the ratios are medians of the runs taken in turn"
# What a run costs before and after its users: the start-up, the dialogue, the opens, the end.
measure 0 "$short_runs" /dev/null | awk '{
  printf "start-up and end (no users): migral %.2f ms, two-call floor %.2f ms\n", $2 / 1e6, $3 / 1e6 }'
echo "peak: migral's peak resident memory; own: of it, what the process itself holds at its end"
echo "(anonymous memory), the rest being the program's own pages mapped from the page cache"
printf '%-9s %-9s %-9s %11s %11s %11s %9s %9s %9s %8s\n' users list stdout 'migral ms' \
  '2-call ms' '4-call ms' '/ 2-call' '/ 4-call' 'peak KiB' 'own KiB'
table_rows() {
  local users output shown
  for users in "$@"; do
    for output in /dev/null "$shown_file"; do
      shown=file
      [[ $output == /dev/null ]] && shown=/dev/null
      measure "$users" "$(runs_for "$users")" "$output" |
        awk -v shown="$shown" -v list="${list_mode/inplace/in-place}" '{
        printf "%-9d %-9s %-9s %11.2f %11.2f %11.2f %9.3f %9.3f %9d %8d\n", $1, list, shown,
          $2 / 1e6, $3 / 1e6, $4 / 1e6, $5, $6, $7, $8 }'
    done
  done
}
table_rows 500 10000 100000 1000000 2200000
list_mode=inplace
table_rows 10000 100000 1000000
list_mode=new
rm -f "$shown_file"

# What a listing costs beside the conversion of the same source: migral --show-opus as CSV, as
# JSON Lines and as a table into a file, and the conversion with its progress lines into a file,
# taken in turn. Each listing's median CPU time over the conversion's, run by run, its peak
# memory, and the bytes it writes.
listing_run() {
  local cpu rss status
  read -r cpu rss status < <("$work/child_cpu" "$work/replies" "$shown_file" "$@")
  if ((status != 0)); then
    echo "$* ended with status $status" >&2
    exit 1
  fi
  echo "$cpu $rss $(stat -c %s "$shown_file")"
}
listing_cost() {
  local users=$1 count=$2 runs_file=$work/listing_runs
  "$work/make_source" "$source_file" "$users"
  cpu_run "$shown_file" "$migral" >/dev/null
  : >"$runs_file"
  for ((run = 0; run < count; run++)); do
    rm -f "$target_file"
    local row
    row="$(listing_run "$migral")"
    for format in csv jsonl table; do
      row+=" $(listing_run "$migral" --show-opus "$source_file" --format="$format")"
    done
    echo "$row" >>"$runs_file"
  done
  # Each run's row: CPU, peak KiB and bytes of the conversion, then of CSV, JSON Lines, the table.
  local column=1 shown
  for shown in conversion CSV 'JSON Lines' table; do
    printf '  %-11s %9.1f ms %8.3f %9d KiB %8.1f MB\n' "$shown" \
      "$(awk -v c="$column" '{ print $c / 1e6 }' "$runs_file" | median)" \
      "$(awk -v c="$column" '{ print $c / $1 }' "$runs_file" | median)" \
      "$(awk -v c="$column" 'END { print $(c + 1) }' "$runs_file")" \
      "$(awk -v c="$column" 'END { print $(c + 2) / 1e6 }' "$runs_file")"
    column=$((column + 3))
  done
}
echo
echo "a listing of 1,000,000 slots into a file beside their conversion (CPU time, median of $runs" \
  "runs; the ratio to the conversion's, run by run; peak memory; bytes to standard output):"
listing_cost 1000000 "$runs"
rm -f "$shown_file"

# What putting the list on the medium costs: the two-call floor's runs with the flushes and
# without them, taken in turn, on a fresh list each time (so its folder is flushed too). The flush
# waits for the disk more than it works, so this is wall-clock time.
flush_cost() {
  local users=$1 count=$2 with=() without=()
  "$work/make_source" "$source_file" "$users"
  for ((run = 0; run < count; run++)); do
    with+=("$(timed_run "${floor2[@]}")")
    without+=("$(timed_run "${floor2[@]}" --no-flush)")
  done
  echo "$users" "$(printf '%s\n' "${with[@]}" | median)" "$(printf '%s\n' "${without[@]}" | median)"
}
echo
echo "the flush before the end (the floor with it, less without; median of each, wall clock):"
for users in 500 1000000; do
  flush_cost "$users" "$(runs_for "$users")" | awk '{
    printf "  %d users: %.2f ms (%.2f ms against %.2f ms)\n", $1, ($2 - $3) / 1e6, $2 / 1e6, $3 / 1e6 }'
done

# The wall time of a run that finds nothing in the page cache: the source, and in place the old
# list, come from the disk. The caches are dropped before each run, which needs root; migral and
# the two-call floor take turns, each first in every other pair. Reading a cold disk on a shared
# machine scatters by a factor of two and more from run to run: the median of the ratios of the
# pairs is the figure to quote, the medians and the least of each beside it.
cold_runs=${COLD_RUNS:-11}
cold_cache() {
  local users=$1 run m f2 runs_file=$work/cold-runs
  "$work/make_source" "$source_file" "$users"
  rm -f "$target_file"
  timed_run "$migral" >/dev/null
  : >"$runs_file"
  for ((run = 0; run < cold_runs; run++)); do
    if ((run % 2 == 0)); then
      sync && echo 3 >/proc/sys/vm/drop_caches
      m=$(timed_run "$migral")
      sync && echo 3 >/proc/sys/vm/drop_caches
      f2=$(timed_run "${floor2[@]}")
    else
      sync && echo 3 >/proc/sys/vm/drop_caches
      f2=$(timed_run "${floor2[@]}")
      sync && echo 3 >/proc/sys/vm/drop_caches
      m=$(timed_run "$migral")
    fi
    echo "$m $f2" >>"$runs_file"
  done
  echo "$users" \
    "$(awk '{ print $1 }' "$runs_file" | median)" "$(awk '{ print $2 }' "$runs_file" | median)" \
    "$(awk '{ print $1 / $2 }' "$runs_file" | median)" \
    "$(awk '{ print $1 }' "$runs_file" | sort -g | head -n 1)" \
    "$(awk '{ print $2 }' "$runs_file" | sort -g | head -n 1)"
}
echo
if [[ -w /proc/sys/vm/drop_caches ]]; then
  echo "wall time with a cold cache ($cold_runs pairs, the caches dropped before each run):"
  for list_mode in new inplace; do
    for users in 1000000; do
      cold_cache "$users" | awk -v list="${list_mode/inplace/in place}" '{
        printf "  %d users, %s list: migral / two-call floor %.2f (medians %.0f ms and %.0f ms, least %.0f ms and %.0f ms)\n",
          $1, list, $4, $2 / 1e6, $3 / 1e6, $5 / 1e6, $6 / 1e6 }'
    done
  done
  list_mode=new
else
  echo "no cold-cache figures: dropping the page cache (/proc/sys/vm/drop_caches) needs root"
fi

# What the backup of a list costs, on the wall clock, alone: a run of one user over a list of
# 1,000,000 records (152 MB) with a backup, less the same run without, taken in turn. On the
# benchmark's own file system the backup is a copy, which is flushed to the medium before it gets
# its name: beside it, cp of the same list, and cp with the flush of the copy (sync --data). On
# Btrfs, as root on a loop device, it is a clone.
backup_runs=${BACKUP_RUNS:-11}
backup_cost() {
  local with=() without=() copied=() flushed=() run start end
  for ((run = 0; run < backup_runs; run++)); do
    rm -f "$target_file~"
    sync
    with+=("$(timed_run "$migral" --backup=simple)")
    without+=("$(timed_run "$migral")")
    start=${EPOCHREALTIME/[.,]/}
    cp "$target_file" "$work/copy"
    end=${EPOCHREALTIME/[.,]/}
    copied+=($(((end - start) * 1000)))
    rm -f "$work/copy"
    sync
    start=${EPOCHREALTIME/[.,]/}
    cp "$target_file" "$work/copy" && sync --data "$work/copy"
    end=${EPOCHREALTIME/[.,]/}
    flushed+=($(((end - start) * 1000)))
    rm -f "$work/copy"
  done
  rm -f "$target_file~"
  echo "$(printf '%s\n' "${with[@]}" | median)" "$(printf '%s\n' "${without[@]}" | median)" \
    "$(printf '%s\n' "${copied[@]}" | median)" "$(printf '%s\n' "${flushed[@]}" | median)"
}
echo
echo "the backup of a list of 1,000,000 records (152 MB), in a run of one user, wall clock," \
  "median of $backup_runs:"
"$work/make_source" "$source_file" 1000000
rm -f "$target_file"
timed_run "$migral" >/dev/null
"$work/make_source" "$source_file" 1
list_mode=inplace
backup_cost | awk -v fs="$(stat -f -c %T "$work")" '{
  printf "  copied (%s): %.0f ms (%.0f ms against %.0f ms); cp of the list %.0f ms, and with its flush %.0f ms\n",
    fs, ($1 - $2) / 1e6, $1 / 1e6, $2 / 1e6, $3 / 1e6, $4 / 1e6 }'
if ((EUID == 0)) && command -v mkfs.btrfs >/dev/null; then
  # The list on a Btrfs volume of its own, in a mount table of its own that goes with the script.
  printf '%s\r\n%s\r\n' "$source_file" "$work/btrfs" >"$work/btrfs-replies"
  mkdir -p "$work/btrfs"
  truncate -s 1G "$work/btrfs.img"
  if mkfs.btrfs -q "$work/btrfs.img" >/dev/null 2>&1 &&
    unshare --mount --propagation private bash -c '
      set -e
      work=$1 migral=$2 runs=$3 make_source=$4 source=$5
      mount -o loop "$work/btrfs.img" "$work/btrfs"
      list=$work/btrfs/USERLIST.BBS
      run() { local start=${EPOCHREALTIME/[.,]/}; "$@" <"$work/btrfs-replies" >/dev/null
        local end=${EPOCHREALTIME/[.,]/}; echo $(((end - start) * 1000)); }
      "$make_source" "$source" 1000000
      run "$migral" >/dev/null
      "$make_source" "$source" 1
      for ((i = 0; i < runs; i++)); do
        rm -f "$list~"
        sync
        echo "with $(run "$migral" --backup=simple)"
        echo "without $(run "$migral")"
      done
      umount "$work/btrfs"' bash "$work" "$migral" "$backup_runs" "$work/make_source" \
      "$source_file" >"$work/btrfs-runs" 2>&1; then
    awk '$1 == "with" { w[++n] = $2 } $1 == "without" { o[++m] = $2 }
      function med(a, k,   i, j, t) { for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++)
        if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t } return a[int((k + 1) / 2)] }
      END { printf "  cloned (btrfs on a loop device): %.1f ms (%.1f ms against %.1f ms)\n",
        (med(w, n) - med(o, m)) / 1e6, med(w, n) / 1e6, med(o, m) / 1e6 }' "$work/btrfs-runs"
  else
    echo "  no clone figure: a Btrfs volume on a loop device could not be mounted here"
  fi
  rm -f "$work/btrfs.img"
else
  echo "  no clone figure: a Btrfs volume on a loop device needs root and btrfs-progs"
fi
list_mode=new
rm -f "$target_file"

# System calls per user: the difference between two sizes leaves out the start-up and the end.
if command -v strace >/dev/null; then
  # Every call strace -c -f counts, by name.
  # In place, over the list a first run makes, as long as the source's.
  list_before() {
    rm -f "$target_file"
    if [[ $list_mode == inplace ]]; then
      "$migral" <"$work/replies" >/dev/null
    fi
  }
  count_calls() {
    "$work/make_source" "$source_file" "$1"
    list_before
    strace -c -f -o "$work/strace.txt" "$migral" <"$work/replies" >/dev/null
    awk '$NF != "total" && $4 ~ /^[0-9]+$/ { print $NF, $4 }' "$work/strace.txt"
  }
  # The reads and writes by the size asked for and the size obtained, and every positioning.
  count_transfers() {
    "$work/make_source" "$source_file" "$1"
    list_before
    strace -f -qq -s 0 -e trace=read,write,pread64,pwrite64,readv,writev,lseek,copy_file_range \
      -o "$work/trace.txt" "$migral" <"$work/replies" >/dev/null
    # A positional read or write has its offset last, its size before it.
    sed -nE 's/^[0-9]+ +(pread64|pwrite64)\([0-9]+, [^,]*, ([0-9]+), [0-9]+\) += ([0-9-]+).*$/\1 \2 \3/p
             t
             s/^[0-9]+ +([a-z0-9]+)\((.*), ([0-9]+)\) += ([0-9-]+).*$/\1 \3 \4/p
             s/^[0-9]+ +(lseek)\(.*$/\1 - -/p' "$work/trace.txt" |
      awk '{ n[$1 " of " $2 " bytes, " $3 " done"]++ } END { for (k in n) print k "\t" n[k] }'
  }
  per_user() {
    awk -F '\t' -v users="$3" 'FNR == NR { a[$1] = $2; next } { b[$1] = $2 }
      END {
        # What one size has and the other has not, such as the last short block, is no cost a user.
        for (k in b) if ((b[k] - a[k]) / users >= 0.0005) printf "  %-34s %.3f\n", k, (b[k] - a[k]) / users
      }' "$1" "$2" | sort
  }
  for list_mode in new inplace; do
    count_calls 10000 | tr ' ' '\t' >"$work/calls.small"
    count_calls 20000 | tr ' ' '\t' >"$work/calls.large"
    count_transfers 10000 >"$work/transfers.small"
    count_transfers 20000 >"$work/transfers.large"
    echo
    echo "system calls per user, ${list_mode/inplace/in place over a list of the same length}" \
      "(strace -c -f, 20,000 users less 10,000; calls not listed: 0):"
    per_user "$work/calls.small" "$work/calls.large" 10000
    echo "of which transfers, by size (strace -f):"
    per_user "$work/transfers.small" "$work/transfers.large" 10000
  done
  list_mode=new
fi

# The program's own work per user, free of the machine's noise: the instructions it runs in user
# space, beside the floors' (valgrind --tool=callgrind, 20,000 users less 10,000), with the
# progress lines going to a file.
if command -v valgrind >/dev/null; then
  instructions() {
    "$work/make_source" "$source_file" "$1"
    rm -f "$target_file"
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "${@:2}" \
      <"$work/replies" 2>&1 >"$shown_file" | sed -n 's/.*Collected : //p'
  }
  per_user_instructions() {
    local small large
    small=$(instructions 10000 "$@")
    large=$(instructions 20000 "$@")
    echo $(((large - small) / 10000))
  }
  echo
  echo "user-space instructions per user (callgrind, 20,000 users less 10,000, standard output to" \
    "a file): migral $(per_user_instructions "$migral")," \
    "two-call floor $(per_user_instructions "${floor2[@]}")," \
    "four-call floor $(per_user_instructions "${floor4[@]}")"
  rm -f "$shown_file"
fi
