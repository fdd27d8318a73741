#!/usr/bin/env bash
# scripts/run in a scratch copy of the repository whose build tools, package install, stand-in
# and program are stubs that write down how they were called: the demo run builds the release
# preset and starts the program of that build.
set -euo pipefail
RUN_SCRIPT="$1"
ROOT="$(mktemp -d /tmp/orv-run-test-XXXXXX)"
trap 'rm -rf "$ROOT"' EXIT
mkdir -p "$ROOT/scripts" "$ROOT/web" "$ROOT/config" "$ROOT/stubs"
cp "$RUN_SCRIPT" "$ROOT/scripts/run"
printf '#!/usr/bin/env bash\nexit 0\n' >"$ROOT/scripts/deps"
printf 'ORV_EXAMPLE=1\n' >"$ROOT/config/build-settings.env"
printf '{}\n' >"$ROOT/web/package-lock.json"
# cmake writes down the preset of each build and leaves a program in that preset's folder
# that writes down which build was started.
cat >"$ROOT/stubs/cmake" <<STUB
#!/usr/bin/env bash
[[ "\$1" == "--build" ]] || exit 0
preset="\$3"
echo "\$preset" >>"$ROOT/built-presets"
mkdir -p "$ROOT/build/\$preset/bin"
printf '#!/usr/bin/env bash\\necho "%s" >>"%s"\\n' "\$preset" "$ROOT/started" >"$ROOT/build/\$preset/bin/orvanta"
chmod +x "$ROOT/build/\$preset/bin/orvanta"
STUB
# The web build and the stand-in platform are started with npm; here they end at once.
printf '#!/usr/bin/env bash\nexit 0\n' >"$ROOT/stubs/npm"
chmod +x "$ROOT/scripts/"* "$ROOT/stubs/npm" "$ROOT/stubs/cmake"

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
