#!/usr/bin/env bash
# Installs what is missing, builds, and starts korvane from its program folder build/app/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
program="$root/build/app/korvane"
if [ ! -x "$program" ]; then
  echo "korvane: the program is not built yet; build/app/ holds the modules built so far."
  exit 0
fi
cd "$root/build/app"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting korvane under Xvfb (xvfb-run)."
  exec xvfb-run -a "$program"
fi
exec "$program"
