#pragma once

// udev and UDisks2 read every drive that appears. A test that counts the reads of its own
// loop device must not run while they do, and a test that brings them up must not take
// them down under another: tests that bring the disk service up hold this lock alone
// (DiskServiceStack), every loop device holds it shared (LoopDevice).
inline constexpr const char* DiskServiceLockPath = "/run/tellbrook-disk-service.lock";

// True while this process holds the disk service up: its own loop devices then take no
// lock, which would wait for itself.
inline bool& DiskServiceHeldHere() {
    static bool held = false;
    return held;
}
