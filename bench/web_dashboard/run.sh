#!/usr/bin/env bash
# How fast the screens behind the start-up become usable, beside a bare page measured in the
# same runs: a staff station's bed cards from the moment a studio is chosen on the start-up card,
# the back office's dashboard with its seven panels and six charts drawn from the moment it
# shows (in a window tall enough to show them all, as panels load once in view), and the first
# rows of a list of 5 000 products from the route change. Each figure at full speed and with the
# processor slowed 4× (Chromium's throttling, as a studio's PC runs the page), as
# min / median / max, against its goal. Headless Chromium against the stand-in platform, a fresh
# browser context per run. Builds web/dist first (needs the web packages: cd web && npm ci).
#   bench/web_dashboard/run.sh [runs, default 5] [web folder to measure, default web/dist]
# Other slow-downs: cd web && npx tsx scripts/dashboard-bench.ts --runs N --dist DIR --cpu 1,4
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$ROOT/web"
[[ -z "${2:-}" ]] && npm run --silent build >/dev/null
npx tsx scripts/dashboard-bench.ts --runs "${1:-5}" ${2:+--dist "$2"}
