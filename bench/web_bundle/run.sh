#!/usr/bin/env bash
# What the web interface's start page loads, in bytes raw and gzipped: the entry script with
# its static imports and preloads, the style sheets, and the largest chunks that load later.
# Builds web/dist first (needs the web packages: cd web && npm ci).
#   bench/web_bundle/run.sh [how many later chunks to list, default 10]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$ROOT/web"
npm run --silent build >/dev/null
# `--lazy N` is taken as well as a bare N.
[[ "${1:-}" == --lazy ]] && shift
npx tsx scripts/bundle-size.ts --lazy "${1:-10}"
