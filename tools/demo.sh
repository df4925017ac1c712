#!/bin/sh
# The main job, as far as it is built: runs the newest end-to-end path of the client.
set -e
build=${1:-build}
echo "vrk demo: runtime unit checks (the backup round trip arrives with the backup engine)"
cd "$build" && ctest --output-on-failure -R ByteOrder
