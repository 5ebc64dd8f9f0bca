#pragma once

#include <chrono>
#include <sys/resource.h>

// Wall time and the CPU time (user and system) this process and its waited-for children
// spent; on a shared machine the CPU time is the steadier of the two.
struct Cost {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

class Stopwatch {
public:
    Stopwatch() : m_wall(std::chrono::steady_clock::now()), m_cpu(CpuSeconds()) {}

    Cost Elapsed() const {
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - m_wall;
        return {wall.count(), CpuSeconds() - m_cpu};
    }

private:
    static double Seconds(const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    }
    static double CpuSeconds() {
        rusage self{};
        rusage children{};
        ::getrusage(RUSAGE_SELF, &self);
        ::getrusage(RUSAGE_CHILDREN, &children);
        return Seconds(self.ru_utime) + Seconds(self.ru_stime) + Seconds(children.ru_utime) +
               Seconds(children.ru_stime);
    }

    std::chrono::steady_clock::time_point m_wall;
    double m_cpu;
};
