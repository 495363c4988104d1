#!/usr/bin/env bash
# clean: a module clean of 100,000 ticked files against rm -rf of the same tree.
set -euo pipefail
build=$1
exec "$build/bench/CleanBench" 100000 "$build/Tidvel.app"
