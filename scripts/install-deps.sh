#!/usr/bin/env bash
# Installs what building, running and testing Tellbrook needs on Debian.
# Only packages that are missing are installed, so a second run is quick.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev libqt6svg6
    libicu-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libfuse3-dev fuse3
    mount e2fsprogs fdisk
    binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
    clang libclang-rt-14-dev
    xvfb xauth
    dbus-daemon
    fonts-liberation2
    gddrescue partclone
    libsystemd-dev liburing-dev dbus udev polkitd udisks2 libpolkit-agent-1-dev
    libtsk-dev dosfstools mtools xorriso ntfs-3g udftools genisoimage exfatprogs exfat-fuse 7zip testdisk
    locales
    desktop-file-utils appstream dpkg-dev file lintian
    python3 python3-markdown
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} > 0)); then
    sudo=""
    if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
