#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <vector>

// Small figures the real recognizer's benchmarks report.
namespace tamsel::bench {

// The middle value (the upper one of an even count); the values must not be empty.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// CPU time of the whole process so far, on all of its threads.
inline double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace tamsel::bench
