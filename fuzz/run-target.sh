#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one fuzz target: replays the seeds, fuzzes for SECONDS and prints one line of figures.
# A finding (crash, sanitizer report, broken invariant, hang) fails with the log and the input.
# usage: run-target.sh BINARY SECONDS SEEDS WORK [libFuzzer flags...]
set -uo pipefail
binary="$1" seconds="$2" seeds="$3" work="$4"
shift 4
name="$(basename "$binary")"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/findings"
log="$work/log"

# New inputs go to the work corpus; the seeds in the tree are read, never written.
"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/findings/" "$@" "$work/corpus" "$seeds" >"$log" 2>&1
status=$?

execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
seeded="$(find "$seeds" -type f | wc -l)"
corpus="$(find "$work/corpus" -type f | wc -l)"
findings="$(find "$work/findings" -type f | wc -l)"
if [ "$status" -ne 0 ] && [ "$findings" -eq 0 ]; then
    findings=1 # it died before it could save the input
fi
echo "$name: ${execs:-0} executions in ${seconds} s, ${seeded} seeds, $((seeded + corpus)) inputs in the corpus, ${findings} findings"
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    tail -n 60 "$log"
    find "$work/findings" -type f -printf 'input: %p\n'
    exit 1
fi
