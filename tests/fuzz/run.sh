#!/usr/bin/env bash
# Runs each fuzzer of the fuzz preset for its share of the time given (60 seconds in all when
# none is), from the seed corpus and what earlier runs in this tree found, and fails on a finding.
# The input that broke a target is kept in build-fuzz/findings/.
#
#   cmake --workflow --preset fuzz && tests/fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-60}
build="build-fuzz"
fuzzers=(reply_reader translation)
# A reply is at its longest at 4096 characters, framed in pieces of 255 bytes at most, and one
# character more ends the program; a translation reads one record prefix.
declare -A longest_input=([reply_reader]=8192 [translation]=240)

"$build/tests/fuzz/migral_fuzz_seeds" "$build/fuzz-seeds"
mkdir -p "$build/findings"
status=0
for fuzzer in "${fuzzers[@]}"; do
  corpus=$build/fuzz-corpus/$fuzzer
  log=$build/fuzz-$fuzzer.log
  mkdir -p "$corpus"
  if "$build/tests/fuzz/migral_${fuzzer}_fuzzer" \
    -max_total_time=$((seconds / ${#fuzzers[@]})) -max_len="${longest_input[$fuzzer]}" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$fuzzer-" \
    "$corpus" "$build/fuzz-seeds/$fuzzer" >"$log" 2>&1; then
    echo "$fuzzer: $(grep -m1 -o 'Done [0-9]* runs in [0-9]* second(s)' "$log"), no finding;" \
      "corpus $(find "$corpus" -type f | wc -l) inputs"
  else
    status=1
    echo "$fuzzer: FINDING (log $log)" >&2
    grep -E -A25 'broken promise|ERROR: |runtime error|deadly signal|timeout' "$log" | head -60 >&2
  fi
done
exit "$status"
