#pragma once

#include "engine/JobHost.h"
#include "engine/OutageSigns.h"
#include "platform/FileSystem.h"
#include "platform/SourceWhereabouts.h"

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>

struct JobState;

// How long a job bears a source that does not answer; zero for no limit.
struct OutageLimits {
    // A wait for the source to come back ends as an abandon after this long.
    std::chrono::seconds waitAtMost{0};
    // The job ends as an abandon once no read has succeeded for this long, waits included.
    std::chrono::seconds giveUpAfter{0};
};

// A source that stopped answering, and the wait for it to come back: the map saved, the source
// closed (a drive that was unplugged must let go of its node), then, a few times a second,
// a look at each place where it may be now (SourceWhereabouts). A place is taken only for
// the same source: the same identity, the same length, and the sectors known good reading the
// same bytes as before. Anything else is told once and never read into the destination.
class SourceOutage {
public:
    // Opens the source at a path again, asking for permission where the first open needed
    // it; null when it cannot be opened (yet).
    using Reopen = std::function<std::unique_ptr<RandomAccessFile>(const std::string& path)>;

    SourceOutage(JobState& job, JobHost& host, SourceIdentity identity, std::int64_t sectorSize,
                 OutageLimits limits, Reopen reopen);

    OutageSigns& Signs() { return m_signs; }

    // A block read well, its read ending at: the latest good read, and a sector known good.
    void ReadWell(ByteRange block, std::span<const std::byte> bytes,
                  std::chrono::steady_clock::time_point at) {
        m_lastGoodRead = at;
        m_signs.ReadWell(block, bytes);
    }
    // After a failed read: true, with the log told why, when no read has succeeded for as
    // long as the limit allows; the job then ends as an abandon.
    bool SilentTooLong();

    // The source stopped answering at offset. Returns once it is open again as job.source,
    // true; or false, with job.abandon set, when the wait ended: the user gave up, or a limit
    // ran out.
    bool SitOut(std::int64_t offset);
    // True while SitOut waits: the Cancel button then gives up without a question.
    bool Waiting() const { return m_waiting; }

private:
    bool WaitEnds(std::chrono::steady_clock::duration waited);
    std::unique_ptr<RandomAccessFile> LookForSource(std::chrono::steady_clock::time_point began);
    // False for a place that does not answer yet, and for one that holds something else
    // than the source, which is told once.
    bool IsTheSource(RandomAccessFile& file, const std::string& place);
    // Once for each place.
    void TellNotTheSource(const std::string& place);

    JobState& m_job;
    JobHost& m_host;
    const SourceIdentity m_identity;
    const OutageLimits m_limits;
    const Reopen m_reopen;
    OutageSigns m_signs;
    std::chrono::steady_clock::time_point m_lastGoodRead = std::chrono::steady_clock::now();
    std::set<std::string> m_toldOther; // places told of as holding something else
    bool m_waiting = false;
};
