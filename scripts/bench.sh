#!/usr/bin/env bash
# Builds and runs every benchmark in build/bench/, passing the arguments on. With --smoke, each
# runs once briefly so that CI keeps them working; timings are reported, never judged.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
# Benchmarks that paint windows need a display; without one they draw offscreen.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi
args=("$@")
[ "${1:-}" = "--smoke" ] && args=(--benchmark_min_time=0.01)
found=0
while IFS= read -r bench; do
  found=1
  echo "--- $(basename "$bench")"
  "$bench" "${args[@]}"
done < <(find "$root/build/bench" -type f -name 'bench_*' -perm -u+x 2>/dev/null | sort)
[ $found -eq 1 ] || echo "no benchmarks built yet"
