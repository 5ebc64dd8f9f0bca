#pragma once

#include <string>

// A loop device over a file for the life of this object, detached on destruction. Needs
// root and /dev/loop-control; where there are none, Path() is empty and SkipReason() says why.
// While it lives, no other test program brings the disk service up (see DiskServiceLock.h).
class LoopDevice {
public:
    struct Options {
        bool readOnly = true;
        int sectorSize = 0;      // the device's logical sector size; 0: the default, 512
        bool directIo = false;   // reads reach the backing file with their own range
        bool partitions = false; // the partitions in the file's partition table become devices
    };

    explicit LoopDevice(const std::string& file) : LoopDevice(file, Options{}) {}
    LoopDevice(const std::string& file, const Options& options);
    ~LoopDevice();
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    const std::string& Path() const { return m_path; }
    // The device of partition number (from 1); empty when it did not appear.
    std::string Partition(int number) const;
    std::string SkipReason() const;

private:
    std::string m_path;
    std::string m_error;
    int m_lock = -1;
};
