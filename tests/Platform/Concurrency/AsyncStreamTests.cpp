/*
 * Pins the contract of the stream that carries elements from producers to one consumer: what yield
 * reports, what next() delivers, and how either side ends it. Elements pass through a buffer whose
 * policy decides what is dropped, unless a consumer is already waiting. Finishing keeps buffered
 * elements readable, while cancelling discards them, and the termination handler hears of the
 * first ending only. Tests that block a consumer run it on a second thread and bound the wait, so
 * that a lost wake-up is reported.
 */
#include "Platform/Concurrency/AsyncStream.h"

#include <gtest/gtest.h>

#include <future>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace platform {

// GoogleTest finds PrintTo through the argument's namespace, so these overloads must stay outside
// the unnamed namespace below. They make a failed comparison of yield results readable.
void PrintTo(const YieldEnqueued& result, std::ostream* out) {
    *out << "enqueued(" << result.remaining << ")";
}
template <class T> void PrintTo(const YieldDropped<T>& result, std::ostream* out) {
    *out << "dropped(" << result.element << ")";
}
void PrintTo(const YieldTerminated&, std::ostream* out) {
    *out << "terminated";
}

namespace {

using namespace std::chrono_literals;
using Result = YieldResult<int>;
// The room an unbounded buffer reports after every yield, since it does not shrink as elements
// arrive.
constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

// Blocks until the stream ends, so the producer side must be finished, or finish later on another
// thread.
template <class Stream> std::vector<int> drain(Stream& stream) {
    std::vector<int> elements;
    while (auto element = stream.next())
        elements.push_back(*element);
    return elements;
}

struct BufferingCase {
    const char* name;
    BufferingPolicy policy;
    std::vector<Result> yields; // results of yielding 1, 2, 3, ... with nobody waiting
    std::vector<int> delivered; // what the consumer reads after finish
};

class AsyncStreamBufferingTest : public testing::TestWithParam<BufferingCase> {};

// The yields all happen before the first read, so the buffer alone decides each result. With
// bufferingNewest(2), yielding 1 leaves room for 1 and yielding 2 leaves 0; yielding 3 then pushes
// out 1 and yielding 4 pushes out 2, so 3 and 4 are delivered. With bufferingOldest(2) the new
// elements 3 and 4 are the ones dropped.
TEST_P(AsyncStreamBufferingTest, YieldResultsAndDeliveredElementsFollowThePolicy) {
    const BufferingCase& c = GetParam();
    auto [stream, continuation] = AsyncStream<int>::makeStream(c.policy);
    // Elements count from 1 while the index counts from 0, so yields[0] is the result for element
    // 1.
    for (std::size_t i = 0; i < c.yields.size(); ++i)
        EXPECT_EQ(continuation.yield(static_cast<int>(i) + 1), c.yields[i]) << "yield " << i + 1;
    continuation.finish();
    EXPECT_EQ(drain(stream), c.delivered);
}

INSTANTIATE_TEST_SUITE_P(
    Policies, AsyncStreamBufferingTest,
    testing::Values(
        BufferingCase{"unbounded",
                      BufferingPolicy::unbounded(),
                      {YieldEnqueued{unlimited}, YieldEnqueued{unlimited}, YieldEnqueued{unlimited}},
                      {1, 2, 3}},
        BufferingCase{"oldestDropsTheNewElement",
                      BufferingPolicy::bufferingOldest(2),
                      {YieldEnqueued{1}, YieldEnqueued{0}, YieldDropped<int>{3}, YieldDropped<int>{4}},
                      {1, 2}},
        BufferingCase{"newestDropsTheOldestBuffered",
                      BufferingPolicy::bufferingNewest(2),
                      {YieldEnqueued{1}, YieldEnqueued{0}, YieldDropped<int>{1}, YieldDropped<int>{2}},
                      {3, 4}},
        BufferingCase{
            "oldestOfZeroKeepsNothing", BufferingPolicy::bufferingOldest(0), {YieldDropped<int>{1}}, {}},
        BufferingCase{
            "newestOfZeroKeepsNothing", BufferingPolicy::bufferingNewest(0), {YieldDropped<int>{1}}, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(AsyncStreamTest, ReadingFreesRoomInABoundedBuffer) {
    auto [stream, continuation] = AsyncStream<int>::makeStream(BufferingPolicy::bufferingOldest(2));
    continuation.yield(1);
    continuation.yield(2);
    // Takes 1 out of the full buffer and frees one slot, which element 3 fills again; that is why
    // 3 reports no room left and 4 is dropped.
    EXPECT_EQ(stream.next(), 1);
    EXPECT_EQ(continuation.yield(3), Result(YieldEnqueued{0}));
    EXPECT_EQ(continuation.yield(4), Result(YieldDropped<int>{4}));
    continuation.finish();
    EXPECT_EQ(drain(stream), (std::vector<int>{2, 3}));
}

TEST(AsyncStreamTest, AWaitingConsumerTakesAnElementEvenWithNoRoom) {
    auto [stream, continuation] = AsyncStream<int>::makeStream(BufferingPolicy::bufferingNewest(0));
    auto consumer = std::async(std::launch::async, [&stream] { return stream.next(); });
    // Dropped until the consumer is blocked in next(); then the element goes straight to it.
    int handedOver = 0;
    // Nothing shows from outside when the consumer has blocked, so the loop keeps offering new
    // numbers until one is accepted, for at most 10 s.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (int i = 1; handedOver == 0 && std::chrono::steady_clock::now() < deadline; ++i) {
        const Result result = continuation.yield(i);
        if (std::holds_alternative<YieldEnqueued>(result)) {
            // The element went to the consumer without entering the buffer, whose room is still
            // zero.
            EXPECT_EQ(std::get<YieldEnqueued>(result).remaining, 0u);
            handedOver = i;
        } else {
            // With no room at all, the newest-keeping policy drops the element just offered, as
            // there is no older one to push out.
            EXPECT_EQ(result, Result(YieldDropped<int>{i}));
            std::this_thread::yield();
        }
    }
    // On a timeout this returns with the consumer still blocked. Leaving the scope destroys the
    // continuation before the stream, but the future, declared later, goes first and waits for its
    // thread.
    ASSERT_NE(handedOver, 0);
    EXPECT_EQ(consumer.get(), handedOver);
}

TEST(AsyncStreamTest, ElementsCrossThreadsInOrder) {
    auto [stream, continuation] = AsyncStream<int>::makeStream();
    // The capture makes a copy because a lambda running on another thread needs a continuation of
    // its own; the test's copy stays alive, so only the explicit finish ends the stream.
    std::jthread producer([continuation = continuation] {
        for (int i = 0; i < 10000; ++i)
            continuation.yield(i);
        continuation.finish();
    });
    const std::vector<int> received = drain(stream);
    // The size is asserted before the loop indexes up to 9999.
    ASSERT_EQ(received.size(), 10000u);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(received[i], i);
}

TEST(AsyncStreamTest, FinishDeliversBufferedElementsThenEnds) {
    auto [stream, continuation] = AsyncStream<int>::makeStream();
    continuation.yield(1);
    continuation.yield(2);
    continuation.finish();
    // A yield after finish is refused, but 1 and 2 were accepted earlier and must still come out.
    EXPECT_EQ(continuation.yield(3), Result(YieldTerminated{}));
    EXPECT_EQ(stream.next(), 1);
    EXPECT_EQ(stream.next(), 2);
    EXPECT_EQ(stream.next(), std::nullopt);
    // The end is lasting: reading again returns empty at once instead of blocking.
    EXPECT_EQ(stream.next(), std::nullopt);
}

// The consumer may reach next() before or after finish; both orders must end with an empty result.
TEST(AsyncStreamTest, FinishWakesABlockedConsumer) {
    auto [stream, continuation] = AsyncStream<int>::makeStream();
    auto consumer = std::async(std::launch::async, [&stream] { return stream.next(); });
    continuation.finish();
    ASSERT_EQ(consumer.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(consumer.get(), std::nullopt);
}

TEST(AsyncStreamTest, StopRequestCancelsABlockedConsumer) {
    auto [stream, continuation] = AsyncStream<int>::makeStream();
    std::stop_source stop;
    // The token belongs to this one call, yet stopping it cancels the whole stream, as the refused
    // yield and the empty read below show.
    auto consumer = std::async(std::launch::async, [&] { return stream.next(stop.get_token()); });
    stop.request_stop();
    ASSERT_EQ(consumer.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(consumer.get(), std::nullopt);
    EXPECT_EQ(continuation.yield(1), Result(YieldTerminated{}));
    EXPECT_EQ(stream.next(), std::nullopt);
}

TEST(AsyncStreamTest, CancelDiscardsUnreadElements) {
    auto [stream, continuation] = AsyncStream<int>::makeStream();
    continuation.yield(1);
    // Unlike finish, cancel throws away element 1, which was buffered and unread.
    stream.cancel();
    EXPECT_EQ(stream.next(), std::nullopt);
    EXPECT_EQ(continuation.yield(2), Result(YieldTerminated{}));
}

// One way to end a stream. The function gets both sides as optionals, so that an ending can also
// consist of destroying one of them.
struct EndingCase {
    const char* name;
    void (*end)(std::optional<AsyncStream<int>>& stream,
                std::optional<AsyncStream<int>::Continuation>& producer);
    TerminationReason expected;
};

class AsyncStreamTerminationTest : public testing::TestWithParam<EndingCase> {};

TEST_P(AsyncStreamTerminationTest, HandlerRunsOnceWithTheReason) {
    auto [stream, continuation] = AsyncStream<int>::makeStream();
    // Moving both sides out matters: a second live continuation would keep the stream open when
    // the producer is reset.
    std::optional<AsyncStream<int>> consumer(std::move(stream));
    std::optional<AsyncStream<int>::Continuation> producer(std::move(continuation)); // the only copy
    std::vector<TerminationReason> calls;
    producer->onTermination([&calls](TerminationReason reason) { calls.push_back(reason); });

    GetParam().end(consumer, producer);
    // The handler has already run when the ending returns, on this thread, so the vector needs no
    // lock.
    ASSERT_EQ(calls, std::vector<TerminationReason>{GetParam().expected});

    // Every other way of ending afterwards changes nothing.
    if (producer)
        producer->finish();
    // The ending may have emptied either optional, so each is checked before use. Cancelling and
    // then destroying the stream tries two more endings on it.
    if (consumer) {
        consumer->cancel();
        consumer.reset();
    }
    producer.reset();
    EXPECT_EQ(calls.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, AsyncStreamTerminationTest,
    testing::Values(EndingCase{"finish", [](auto&, auto& producer) { producer->finish(); },
                               TerminationReason::finished},
                    EndingCase{"lastContinuationDropped", [](auto&, auto& producer) { producer.reset(); },
                               TerminationReason::finished},
                    EndingCase{"consumerCancels", [](auto& stream, auto&) { stream->cancel(); },
                               TerminationReason::cancelled},
                    EndingCase{"consumerStopToken",
                               [](auto& stream, auto&) {
                                   // The stop is requested before the read, so next() returns
                                   // without blocking and still cancels the stream.
                                   std::stop_source stop;
                                   stop.request_stop();
                                   EXPECT_EQ(stream->next(stop.get_token()), std::nullopt);
                               },
                               TerminationReason::cancelled},
                    EndingCase{"streamDropped", [](auto& stream, auto&) { stream.reset(); },
                               TerminationReason::cancelled}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(AsyncStreamTest, HandlerSetAfterTheEndRunsAtOnce) {
    auto [stream, continuation] = AsyncStream<int>::makeStream();
    // The stream ends before a handler exists, so the reason has to be remembered and passed on
    // when one is set.
    stream.cancel();
    std::optional<TerminationReason> reason;
    continuation.onTermination([&reason](TerminationReason r) { reason = r; });
    EXPECT_EQ(reason, TerminationReason::cancelled);
}

TEST(AsyncStreamTest, ReplacedHandlerIsNeverCalled) {
    auto [stream, continuation] = AsyncStream<int>::makeStream();
    int first = 0;
    int second = 0;
    continuation.onTermination([&first](TerminationReason) { ++first; });
    // Setting a handler replaces the earlier one rather than adding to it.
    continuation.onTermination([&second](TerminationReason) { ++second; });
    continuation.finish();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(AsyncStreamTest, HandlerMayUseTheStreamItEnds) {
    auto [stream, continuation] = AsyncStream<int>::makeStream();
    std::optional<Result> lateYield;
    // Calls back into the stream from inside its own ending. This would deadlock if the handler
    // ran while a non-recursive lock of the stream was held.
    continuation.onTermination([&lateYield, continuation = continuation](TerminationReason) {
        lateYield = continuation.yield(9);
        continuation.finish();
    });
    stream.cancel();
    EXPECT_EQ(lateYield, Result(YieldTerminated{}));
}

TEST(AsyncStreamTest, StreamFinishesWhenTheLastContinuationCopyGoes) {
    auto [stream, continuation] = AsyncStream<int>::makeStream();
    std::optional<AsyncStream<int>::Continuation> copy(continuation);
    { auto gone = std::move(continuation); }
    EXPECT_EQ(copy->yield(1), Result(YieldEnqueued{unlimited})); // one copy left: still open
    copy.reset();
    // Dropping the last copy acts like finish: element 1 is still delivered before the end.
    EXPECT_EQ(drain(stream), std::vector<int>{1});
}

TEST(AsyncThrowingStreamTest, ErrorIsRethrownOnceAfterBufferedElements) {
    auto [stream, continuation] = AsyncThrowingStream<int>::makeStream();
    continuation.yield(1);
    continuation.finish(std::make_exception_ptr(std::runtime_error("broken")));
    EXPECT_EQ(stream.next(), 1);
    // The error takes its place after the buffered elements and is used up by this read, so the
    // next one returns an ordinary end.
    EXPECT_THROW(stream.next(), std::runtime_error);
    EXPECT_EQ(stream.next(), std::nullopt);
}

TEST(AsyncThrowingStreamTest, PlainFinishAndCancelEndWithoutError) {
    {
        auto [stream, continuation] = AsyncThrowingStream<int>::makeStream();
        continuation.finish();
        EXPECT_EQ(stream.next(), std::nullopt);
    }
    {
        auto [stream, continuation] = AsyncThrowingStream<int>::makeStream();
        continuation.finish(std::make_exception_ptr(std::runtime_error("discarded")));
        // The error had not been read yet, so cancelling discards it along with anything buffered.
        stream.cancel();
        EXPECT_EQ(stream.next(), std::nullopt);
    }
}

} // namespace
} // namespace platform
