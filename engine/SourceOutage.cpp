#include "engine/SourceOutage.h"

#include "engine/JobState.h"
#include "engine/StringIds.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A drive that comes back is seen within this long; a look costs a few reads of sysfs.
constexpr std::chrono::milliseconds LookEvery{250};

std::string Seconds(Clock::duration duration) {
    return FormatCount(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
}

} // namespace

SourceOutage::SourceOutage(JobState& job, JobHost& host, SourceIdentity identity,
                           std::int64_t sectorSize, OutageLimits limits, Reopen reopen)
    : m_job(job), m_host(host), m_identity(std::move(identity)), m_limits(limits),
      m_reopen(std::move(reopen)), m_signs(sectorSize) {}

bool SourceOutage::SilentTooLong() {
    if (m_limits.giveUpAfter.count() == 0 || Clock::now() - m_lastGoodRead < m_limits.giveUpAfter)
        return false;
    m_host.AddLogLine(StringId::SilenceGivenUp, Seconds(Clock::now() - m_lastGoodRead), "", "");
    return true;
}

bool SourceOutage::SitOut(std::int64_t offset) {
    const Clock::time_point began = Clock::now();
    // People count bytes from 1.
    m_host.AddLogLine(StringId::OutageBegan, FormatCount(offset + 1), "", "");
    // The record is on disk before the wait, which may end with the machine.
    m_job.map->SaveIfChanged(m_host);
    m_job.source.reset();
    m_waiting = true;
    std::unique_ptr<RandomAccessFile> back;
    while (!back) {
        m_host.WaitingForSource(
            std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - began).count());
        m_host.PumpEvents();
        if (WaitEnds(Clock::now() - began))
            break;
        back = LookForSource(began);
        if (!back)
            m_job.waiting.Run([] { std::this_thread::sleep_for(LookEvery); },
                              [this](std::chrono::milliseconds) { m_host.PumpEvents(); });
    }
    m_waiting = false;
    m_host.OutageEnded(back != nullptr);
    if (!back)
        return false;
    m_job.source = std::move(back);
    return true;
}

bool SourceOutage::WaitEnds(Clock::duration waited) {
    const bool givenUp = m_job.abandon || m_job.windowClosed;
    if (!givenUp && SilentTooLong()) {
        m_job.abandon = true;
        return true;
    }
    const bool limitReached = m_limits.waitAtMost.count() > 0 && waited >= m_limits.waitAtMost;
    if (!givenUp && !limitReached)
        return false;
    m_job.abandon = true;
    m_host.AddLogLine(StringId::OutageWaitEnded, Seconds(waited), "", "");
    if (!givenUp)
        m_host.ShowError({StringId::SourceGone});
    return true;
}

std::unique_ptr<RandomAccessFile> SourceOutage::LookForSource(Clock::time_point began) {
    const SourcePlaces places = PlacesOfSource(m_identity);
    if (places.otherAtItsPath)
        TellNotTheSource(m_identity.path);
    for (const std::string& place : places.candidates) {
        std::unique_ptr<RandomAccessFile> file = m_reopen(place);
        if (!file)
            continue;
        if (IsTheSource(*file, place)) {
            m_host.AddLogLine(StringId::SourceBack, place, Seconds(Clock::now() - began), "");
            return file;
        }
    }
    return nullptr;
}

bool SourceOutage::IsTheSource(RandomAccessFile& file, const std::string& place) {
    bool same = file.Length() == m_job.fileLength;
    std::vector<std::byte> bytes;
    for (const OutageSigns::Sector& sector : m_signs.KnownGood()) {
        if (!same)
            break;
        bytes.resize(sector.bytes.size());
        // A drive that is still coming up fails its reads: it may yet be the source.
        if (file.ReadAt(sector.offset, bytes) != ReadResult::Read)
            return false;
        same = std::ranges::equal(bytes, sector.bytes);
    }
    if (!same)
        TellNotTheSource(place);
    return same;
}

void SourceOutage::TellNotTheSource(const std::string& place) {
    if (m_toldOther.insert(place).second)
        m_host.AddLogLine(StringId::NotTheSource, place, "", "");
}
