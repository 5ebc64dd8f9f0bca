#pragma once

#include "engine/CopyJob.h"
#include "rescuemap/MapFile.h"
#include "tests/engine/RecordingHost.h"

#include <filesystem>
#include <gtest/gtest.h>

// Where a test stops a job: after block `block` of pass `pass`, through the close box or by
// Cancel.
struct StopPoint {
    int pass = 1;
    std::int64_t block = 1;
    bool closeBox = false;
};

// A fresh job from source into destination (its old file and map removed first), stopped by
// its host at stop; the map it left, read for a source of length bytes.
inline MapFileRead RunStoppedJob(const std::string& source, const std::string& destination,
                                 const std::vector<std::int32_t>& sizes,
                                 const JobSettings& settings, const StopPoint& stop,
                                 std::int64_t length) {
    const std::string mapPath = destination + ".map";
    std::filesystem::remove(destination);
    std::filesystem::remove(mapPath);
    RecordingHost host;
    CopyJob job(host);
    host.job = &job;
    host.StopAfter(stop.pass, stop.block, stop.closeBox);
    job.RunJob(source, destination, sizes, settings);
    EXPECT_EQ(host.closeWindowCalls, 1);
    return ReadMapFile(mapPath, length);
}
