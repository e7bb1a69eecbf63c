/*
 * Cuts the interval into equal bins, spreads each span's seconds and words over the bins it
 * overlaps, then makes a bar for each bin that holds speech. Silent bins get none, so there may be
 * fewer bars than bins. The user's bars grow with words spoken, the others' with the share of the
 * bin they fill.
 */
#include "TamselVoice/State/Design/SpeechStrip.h"

#include <algorithm>
#include <cmath>

namespace tamsel::app {
namespace {

// With `now` the bins are 210 s whatever the interval, so a strip over years would need millions;
// past this count the later bins are left out and memory stays bounded.
constexpr double kMostSpeechBins = 1 << 20;

} // namespace

SpeechStrip::Chart SpeechStrip::chart(const std::vector<SpeechSpan>& spans, const platform::Date& start,
                                      const platform::Date& end, const std::optional<platform::Date>& now,
                                      double width) {
    Chart chart;
    width = std::max(width, 0.0);
    // At least one second, so an interval that is empty or reversed never divides by zero or a
    // negative number.
    double total = std::max(end.secondsSince(start), 1.0);
    chart.nowX = now ? std::clamp(width * now->secondsSince(start) / total, 0.0, width) : width;
    // Without a present time there is one bin for every four points: 3600 s over 400 points gives
    // 100 bins of 36 s. Bins never go below one second, so 60 s gives 60.
    chart.unit = now ? unitWithNow : std::max(total / (width * 0.25), 1.0);
    // A zero width gives an infinite unit and so no bins.
    double bins = std::isfinite(chart.unit) ? std::ceil(total / chart.unit) : 0;
    chart.binCount = static_cast<int>(std::min(bins, kMostSpeechBins));
    int count = chart.binCount;
    if (count == 0) {
        return chart;
    }
    std::vector<double> youSeconds(count, 0.0);
    std::vector<double> othersSeconds(count, 0.0);
    std::vector<double> youWords(count, 0.0);
    double unit = chart.unit;
    for (const SpeechSpan& span : spans) {
        if (!(span.end > start && span.start < end)) {
            continue;
        }
        double spanStart = span.start.secondsSince(start);
        double spanEnd = span.end.secondsSince(start);
        double duration = span.end.secondsSince(span.start);
        // A span crossing an edge is held to the first or last bin; one starting 50 s early would
        // otherwise index bin -1 with 36 s bins.
        auto first = static_cast<long long>(std::max(std::trunc(spanStart / unit), 0.0));
        auto last = static_cast<long long>(std::min(std::trunc(spanEnd / unit), double(count - 1)));
        for (long long bin = first; bin <= last; ++bin) {
            double binStart = unit * double(bin);
            double overlap =
                std::max(std::min(binStart + unit, spanEnd) - std::max(binStart, spanStart), 0.0);
            if (span.channel == Segment::Channel::others) {
                othersSeconds[bin] += overlap;
                continue;
            }
            youSeconds[bin] += overlap;
            // Words are shared out by time: 120 words over 60 s add 72 to a bin overlapped for 36
            // s. Spans under a second skip the division, which keeps a zero duration out of the
            // divisor.
            youWords[bin] +=
                duration >= 1 ? overlap * double(span.words) / duration : overlap * double(span.words);
        }
    }
    for (int bin = 0; bin < count; ++bin) {
        if (youSeconds[bin] + othersSeconds[bin] <= 0) {
            continue;
        }
        Bar bar;
        bar.x = width * (unit * bin / total);
        bar.you = youSeconds[bin] >= othersSeconds[bin];
        // 50 words give a height of 11, and the cap of 14 is reached at 80. Others filling half a
        // bin give 6.5 and a whole bin 10.
        bar.height = bar.you ? std::min(youWords[bin] / 10 + 6, 14.0)
                             : std::min(othersSeconds[bin] / unit * 7 + 3, 10.0);
        chart.bars.push_back(bar);
    }
    return chart;
}

double SpeechStrip::nowLabelCentreX(double nowX, double width) {
    return std::max(std::min(nowX, width - 19), 19.0);
}

} // namespace tamsel::app
