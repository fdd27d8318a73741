#!/usr/bin/env bash
# scripts/run in a scratch copy of the repository whose build, package install, stand-in and
# program are stubs that write down how they were called: the demo run builds the release
# preset and starts the program of that build.
set -euo pipefail
RUN_SCRIPT="$1"
ROOT="$(mktemp -d /tmp/orv-run-test-XXXXXX)"
trap 'rm -rf "$ROOT"' EXIT
mkdir -p "$ROOT/scripts" "$ROOT/web" "$ROOT/stubs"
cp "$RUN_SCRIPT" "$ROOT/scripts/run"
printf '#!/usr/bin/env bash\nexit 0\n' >"$ROOT/scripts/deps"
cat >"$ROOT/scripts/build" <<'STUB'
#!/usr/bin/env bash
echo "${PRESET:-<unset>}" >>"$(dirname "$0")/../built-presets"
for preset in debug release; do
  mkdir -p "$(dirname "$0")/../build/$preset/bin"
  printf '#!/usr/bin/env bash\necho "%s" >>"%s"\n' "$preset" "$(cd "$(dirname "$0")/.." && pwd)/started" \
    >"$(dirname "$0")/../build/$preset/bin/orvanta"
  chmod +x "$(dirname "$0")/../build/$preset/bin/orvanta"
done
STUB
# The stand-in platform is started with npm; here it ends at once.
printf '#!/usr/bin/env bash\nexit 0\n' >"$ROOT/stubs/npm"
chmod +x "$ROOT/scripts/"* "$ROOT/stubs/npm"

# Without a preset in the caller's shell, and with the debug one that a test or build session
# leaves there: only release is built and run.
for caller_preset in "" debug; do
  rm -f "$ROOT/built-presets" "$ROOT/started"
  env -u PRESET ${caller_preset:+PRESET=$caller_preset} PATH="$ROOT/stubs:$PATH" DISPLAY=:0 \
    bash "$ROOT/scripts/run" >/dev/null
  built="$(cat "$ROOT/built-presets")"
  started="$(cat "$ROOT/started" 2>/dev/null || echo '<nothing>')"
  if [[ "$built" != "release" || "$started" != "release" ]]; then
    echo "scripts/run (caller's PRESET '${caller_preset}') built '$built' and started '$started';" \
      "expected the release build" >&2
    exit 1
  fi
done
echo "scripts/run builds and starts build/release"
