#!/usr/bin/env bash
# Installs, builds and starts the tool. Without a display there is nothing to show it on: it is started on a
# virtual screen only to check that it starts, and ended as soon as its main window is up.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
# The map's browser cannot run its sandbox as root.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display (DISPLAY, WAYLAND_DISPLAY): starting the tool on a virtual screen to check that it starts." >&2
  status=0
  xvfb-run -a -s "-screen 0 1280x800x24" build/bin/varnel-config --quit-when-shown "$@" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "run.sh: the tool failed to start (status $status)." >&2
    exit "$status"
  fi
  echo "run.sh: the tool started and showed its main window, and was ended. Run it on a desktop to use it." >&2
  exit 0
fi
exec build/bin/varnel-config "$@"
