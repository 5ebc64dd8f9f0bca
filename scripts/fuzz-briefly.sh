#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a few seconds (SECONDS_EACH, 15 by
# default) from small real images made here: no crash, hang, leak or unbounded allocation on
# the inputs it finds. A fixed seed makes a run repeat the one before, so that a red run is
# a fault to fix, not luck. Longer runs by hand: see docs/development.md.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${SECONDS_EACH:-15}
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTELLBROOK_FUZZ=ON -DTELLBROOK_BUILD_UI=OFF >/dev/null
targets=(tellbrook_boot_records_fuzzer tellbrook_image_walk_fuzzer tellbrook_data_runs_fuzzer
    tellbrook_map_fuzzer tellbrook_pe_fuzzer)
cmake --build "$build" --target "${targets[@]}"

seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
head -c 3000 /dev/urandom >"$seeds/file.bin"
mkfs.vfat -C "$seeds/fat.img" 64 >/dev/null
mcopy -i "$seeds/fat.img" "$seeds/file.bin" ::file.bin
# A deleted file too, whose name and content the walk weighs.
mcopy -i "$seeds/fat.img" "$seeds/file.bin" ::deleted-file.bin
mdel -i "$seeds/fat.img" ::deleted-file.bin
mkdir -p "$seeds/tree/folder" && cp "$seeds/file.bin" "$seeds/tree/folder/"
mke2fs -q -F -t ext4 -O ^has_journal -b 1024 -N 16 -d "$seeds/tree" "$seeds/ext.img" 128K
mkfs.exfat "$seeds/exfat.img" >/dev/null 2>&1 || true
rm -f "$seeds/file.bin"
rm -rf "$seeds/tree"
mkdir -p "$seeds/corpus"
cp "$seeds"/*.img "$seeds/corpus/" 2>/dev/null || true

for target in "${targets[@]}"; do
    corpus="$seeds/$target"
    mkdir -p "$corpus"
    case $target in
    tellbrook_image_walk_fuzzer | tellbrook_boot_records_fuzzer) cp "$seeds"/corpus/* "$corpus/" ;;
    tellbrook_pe_fuzzer) cp tests/fixtures/pe/* "$corpus/" 2>/dev/null || true ;;
    esac
    echo "fuzzing $target for $seconds s"
    "$build/tests/fuzz/$target" -seed=1 -max_total_time="$seconds" -rss_limit_mb=1024 \
        -malloc_limit_mb=512 -timeout=20 -max_len=262144 -artifact_prefix="$build/" "$corpus" \
        2>"$seeds/$target.log" ||
        { tail -40 "$seeds/$target.log"; exit 1; }
done
echo "no fuzz target found a fault"
