#!/usr/bin/env bash
# How fast the web interface's stations become usable, each beside reference pages measured in
# the same runs (a bare page with one input; a page on which Vue alone draws the same login form,
# built from vue-login/ here): the start page's JavaScript (from the build's record), the time
# to a usable login form with the JavaScript fetched until then, and the time from the login to
# the first working screen of the front desk and the back office; the kiosk and the gym entry to
# their first screen. Each figure at full speed and with the processor slowed 4× (Chromium's
# throttling, as a studio's PC runs the page), as min / median / max, against its goal.
# Headless Chromium against the stand-in platform, a fresh browser context per run. Builds
# web/dist first (needs the web packages: cd web && npm ci).
#   bench/web_start/run.sh [runs per station, default 5] [web folder to measure, default web/dist]
# More options of the script (a station alone, other slow-downs):
#   cd web && npx tsx scripts/start-bench.ts --runs N --dist DIR --only NAME --cpu 1,4
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$ROOT/web"
if [[ -z "${2:-}" ]]; then
  npm run --silent build >/dev/null
  npx tsx scripts/bundle-size.ts
fi
npx tsx scripts/start-bench.ts --runs "${1:-5}" ${2:+--dist "$2"}
