/*
 * Drives a progress emitter through whole sessions and reads back what the stream delivered. A
 * session opens with 0, passes reports on in order and closes with 1 or with an error. Reports and
 * endings outside an open session leave no trace.
 */
#include "Sonqua/Shared/Runtime/ProgressEmitter.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace {

using sonqua::ProgressEmitter;

// Reads until the first empty optional, which follows the last value of a finished session; a
// failed one throws out of the loop instead.
std::vector<double> drain(ProgressEmitter::Stream& stream) {
    std::vector<double> values;
    while (auto value = stream.next())
        values.push_back(*value);
    return values;
}

TEST(ProgressEmitterTest, ASessionStartsAtZeroClampsAndEndsAtOne) {
    ProgressEmitter emitter;
    auto stream = emitter.ensureSession();
    EXPECT_EQ(emitter.ensureSession(), stream); // same stream, 0 delivered once
    // 1.7 is cut to 1, while -0.2 and NaN become 0. Values may fall again: nothing forces them to
    // rise.
    for (double progress : {0.25, 1.7, -0.2, std::nan(""), 0.5})
        emitter.report(progress);
    emitter.finishSession();
    EXPECT_EQ(drain(*stream), (std::vector<double>{0.0, 0.25, 1.0, 0.0, 0.0, 0.5, 1.0}));
}

TEST(ProgressEmitterTest, OutsideASessionNothingHappens) {
    ProgressEmitter emitter;
    emitter.report(0.5);
    emitter.finishSession();
    emitter.failSession(std::make_exception_ptr(std::runtime_error("idle")));
    auto stream = emitter.ensureSession();
    emitter.finishSession();
    // The session is already closed, so neither this report nor the second finish adds anything
    // after the 1.
    emitter.report(0.7);
    emitter.finishSession();
    EXPECT_EQ(drain(*stream), (std::vector<double>{0.0, 1.0}));
}

TEST(ProgressEmitterTest, AFailedSessionEndsWithItsErrorAndTheNextStartsAfresh) {
    ProgressEmitter emitter;
    auto failed = emitter.ensureSession();
    emitter.report(0.4);
    emitter.failSession(std::make_exception_ptr(std::runtime_error("decoder failed")));
    emitter.report(0.6);
    EXPECT_EQ(failed->next(), 0.0);
    EXPECT_EQ(failed->next(), 0.4);
    // The error waits behind the values reported before it; the later 0.6 is dropped.
    EXPECT_THROW(failed->next(), std::runtime_error);

    auto next = emitter.ensureSession();
    EXPECT_NE(next, failed);
    emitter.finishSession();
    EXPECT_EQ(drain(*next), (std::vector<double>{0.0, 1.0}));
}

} // namespace
