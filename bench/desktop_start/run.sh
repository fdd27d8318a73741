#!/usr/bin/env bash
# Cold start to first paint, and resident memory after the page has loaded: orvanta against a
# bare WebKitGTK window showing the same page, in one run. Needs a release build with benchmarks:
#   PRESET=release scripts/build && xvfb-run -a bench/desktop_start/run.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${BUILD:-$ROOT/build/release}"
RUNS="${RUNS:-5}"
ORVANTA="$BUILD/bin/orvanta"
BARE="$BUILD/bench/desktop_start/orv_bench_bare_window"
DIST="$ROOT/web/dist"
[[ -x "$ORVANTA" && -x "$BARE" && -f "$DIST/index.html" ]] || { echo "build first (release preset and web)"; exit 2; }

tree_rss_kb() {  # resident memory of a process and all its descendants
  local total=0 p
  for p in $1 $(pgrep -P "$1" 2>/dev/null); do
    [[ "$p" == "$1" ]] || { total=$((total + $(tree_rss_kb "$p"))); continue; }
    total=$((total + $(awk '/VmRSS/{print $2}' /proc/"$p"/status 2>/dev/null || echo 0)))
  done
  echo "$total"
}

measure() {  # name, then the command; prints "ms kb"
  shift; local tmp; tmp="$(mktemp -d)"
  local start end pid
  start=$(date +%s%N)
  HOME="$tmp" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" ORVANTA_LOG=debug \
    "$@" "$tmp/bare-data" 2>"$tmp/err" &
  pid=$!
  until grep -q "page painted in main" "$tmp/err" 2>/dev/null; do sleep 0.005; done
  end=$(date +%s%N)
  sleep 1
  local kb; kb=$(tree_rss_kb "$pid")
  kill -TERM -- "$pid" 2>/dev/null || true; pkill -KILL -P "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$tmp"
  echo "$(( (end - start) / 1000000 )) $kb"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

o_ms=(); o_kb=(); b_ms=(); b_kb=()
for ((i = 0; i < RUNS; i++)); do
  read -r ms kb < <(measure orvanta "$ORVANTA"); o_ms+=("$ms"); o_kb+=("$kb")
  read -r ms kb < <(measure bare "$BARE" "$DIST"); b_ms+=("$ms"); b_kb+=("$kb")
done
om=$(printf '%s\n' "${o_ms[@]}" | median); ok=$(printf '%s\n' "${o_kb[@]}" | median)
bm=$(printf '%s\n' "${b_ms[@]}" | median); bk=$(printf '%s\n' "${b_kb[@]}" | median)
echo "first paint  orvanta ${om} ms   bare ${bm} ms   ratio $(awk "BEGIN{printf \"%.2f\", $om/$bm}") (aim <= 1.15)"
echo "resident     orvanta ${ok} kB   bare ${bk} kB   ratio $(awk "BEGIN{printf \"%.2f\", $ok/$bk}") (aim <= 1.10)"
