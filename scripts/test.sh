#!/usr/bin/env bash
# Installs what is missing, builds Tellbrook with AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DTELLBROOK_SANITIZE=ON -DTELLBROOK_WERROR=ON
cmake --build build/test
ctest --test-dir build/test --output-on-failure --timeout 600 "$@"
# The parsers of disk bytes and files, fuzzed for a few seconds each.
./scripts/fuzz-briefly.sh
