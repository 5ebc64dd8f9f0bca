#pragma once

#include "tests/engine/RecordingHost.h"

#include <gtest/gtest.h>
#include <string>

// The figures the host was told agree with the map at every step: every byte copied, failed
// or not tried, copies never undone; the last, told finished, has as unreadable the bytes the
// log says were lost, to the byte.
inline void ExpectFiguresAgreeWithTheLog(const RecordingHost& host, std::int64_t length) {
    ASSERT_FALSE(host.figures.empty());
    std::int64_t copied = 0;
    for (const JobFigures& figures : host.figures) {
        if (!figures.finished) {
            EXPECT_EQ(figures.copied + figures.unreadable + figures.notTried, length);
        }
        EXPECT_GE(figures.copied, copied);
        copied = figures.copied;
    }
    const JobFigures& last = host.figures.back();
    EXPECT_TRUE(last.finished);
    EXPECT_EQ(last.timeLeft, TimeLeft{});
    const std::string& outcome = host.log.back();
    std::string lost = "0";
    if (outcome.starts_with("77|"))
        lost = outcome.substr(3, outcome.find('|', 3) - 3);
    std::erase(lost, ',');
    EXPECT_EQ(last.unreadable, std::stoll(lost)) << outcome;
}
