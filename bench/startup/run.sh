#!/usr/bin/env bash
# Times the tool from start to its shown main window against a bare Qt dialog, whole processes, with
# hyperfine when it is installed (apt-get install hyperfine), else with /usr/bin/time.
# Run from the build folder: bash bench/startup.sh
set -euo pipefail
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export XDG_DATA_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_DATA_HOME"' EXIT
tool="bin/varnel-config --quit-when-shown"
bare="bin/bench_bare_dialog"
if command -v hyperfine >/dev/null; then
  hyperfine -N -w 3 -r 20 "$tool" "$bare"
else
  for cmd in "$tool" "$bare"; do
    echo "$cmd"; /usr/bin/time -f "%e s wall, %M KiB peak" $cmd
  done
fi
