#!/usr/bin/env bash
# Brings the desktop's disk service up on this machine, or takes it down again:
# the system bus, udev (UDisks2 lists no drive that udev has not seen), polkit and UDisks2.
#
#   disk-service.sh start STATE_FOLDER   starts what is not running; prints nothing on success
#   disk-service.sh stop STATE_FOLDER    stops what start started, by process id
#
# Needs root and the packages dbus udev polkitd udisks2. A service that already runs is
# used as it is and left running. Exit status 2 with a reason on stderr when the stack
# cannot come up here.
set -uo pipefail

readonly action=${1:-}
readonly state=${2:-}
readonly udevd=/lib/systemd/systemd-udevd
readonly polkitd=/usr/lib/polkit-1/polkitd
readonly udisksd=/usr/libexec/udisks2/udisksd

fail() {
    echo "disk service: $*" >&2
    exit 2
}

bus_name_owned() {
    dbus-send --system --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

bus_answers() {
    dbus-send --system --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.GetId >/dev/null 2>&1
}

# Waits up to ten seconds for the command given to succeed.
wait_for() {
    for _ in $(seq 100); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Starts a daemon in the background and remembers its process id under name.
start_daemon() {
    local name=$1
    shift
    "$@" >"$state/$name.log" 2>&1 &
    echo $! >"$state/$name.pid"
}

alive() {
    local pid
    pid=$(cat "$state/$1.pid" 2>/dev/null) || return 1
    # A zombie counts as gone.
    [[ -d /proc/$pid ]] && ! grep -q '^State:.*Z' "/proc/$pid/status" 2>/dev/null
}

start() {
    [[ $(id -u) -eq 0 ]] || fail "needs root"
    for program in dbus-daemon dbus-send udevadm "$udevd" "$polkitd" "$udisksd"; do
        command -v "$program" >/dev/null || fail "$program is not installed"
    done
    mkdir -p "$state" || fail "cannot make $state"

    if ! bus_answers; then
        rm -f /run/dbus/pid /run/dbus/system_bus_socket
        mkdir -p /run/dbus
        dbus-daemon --system --fork --print-pid=3 3>"$state/dbus.pid" ||
            fail "the system bus did not start"
        wait_for bus_answers || fail "the system bus does not answer"
    fi

    if [[ ! -S /run/udev/control ]]; then
        [[ -d /run/udev ]] || touch "$state/udev-folder-made"
        start_daemon udevd "$udevd"
        wait_for test -S /run/udev/control || fail "udev did not start (see $state/udevd.log)"
    fi
    udevadm trigger --subsystem-match=block --action=add
    udevadm settle --timeout=10

    if ! bus_name_owned org.freedesktop.PolicyKit1; then
        start_daemon polkitd "$polkitd" --no-debug
        wait_for bus_name_owned org.freedesktop.PolicyKit1 ||
            fail "polkit did not start (see $state/polkitd.log)"
    fi

    if ! bus_name_owned org.freedesktop.UDisks2; then
        start_daemon udisksd "$udisksd"
        wait_for bus_name_owned org.freedesktop.UDisks2 ||
            fail "UDisks2 did not start (see $state/udisksd.log)"
    fi
}

stop() {
    [[ -d $state ]] || return 0
    # The reverse of the order they came up in.
    for name in udisksd polkitd udevd dbus; do
        [[ -f $state/$name.pid ]] || continue
        kill "$(cat "$state/$name.pid")" 2>/dev/null
        for _ in $(seq 50); do
            alive "$name" || break
            sleep 0.1
        done
        alive "$name" && kill -9 "$(cat "$state/$name.pid")" 2>/dev/null
        rm -f "$state/$name.pid"
    done
    if [[ -f $state/dbus.pid ]] || ! bus_answers; then
        rm -f /run/dbus/pid
    fi
    if [[ -f $state/udev-folder-made ]]; then
        rm -rf /run/udev
        rm -f "$state/udev-folder-made"
    fi
}

case $action in
start) [[ -n $state ]] || fail "no state folder given"; start ;;
stop) [[ -n $state ]] || fail "no state folder given"; stop ;;
*) echo "usage: $0 start|stop STATE_FOLDER" >&2; exit 64 ;;
esac
