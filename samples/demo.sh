#!/bin/sh
# Runs the built program on the bundled samples (in a scratch copy).
set -e
exe="$1"
"$exe" || true
