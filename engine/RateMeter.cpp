#include "engine/RateMeter.h"

namespace {

constexpr auto SampleInterval = std::chrono::milliseconds(200);
constexpr auto LeastBasis = std::chrono::seconds(1);

} // namespace

void RateMeter::Restart(Clock::time_point now, std::int64_t bytes) {
    m_samples.clear();
    m_samples.push_back({now, bytes});
}

void RateMeter::Sample(Clock::time_point now, std::int64_t bytes) {
    if (!m_samples.empty() && now - m_samples.back().at < SampleInterval)
        return;
    m_samples.push_back({now, bytes});
    // The oldest sample kept is the last one at least a span old, so the rate always covers
    // a whole span once there is one.
    while (m_samples.size() > 2 && now - m_samples[1].at >= m_span)
        m_samples.pop_front();
}

std::optional<double> RateMeter::BytesPerSecond() const {
    if (m_samples.size() < 2)
        return std::nullopt;
    const std::chrono::duration<double> basis = m_samples.back().at - m_samples.front().at;
    if (basis < LeastBasis)
        return std::nullopt;
    return static_cast<double>(m_samples.back().bytes - m_samples.front().bytes) / basis.count();
}
