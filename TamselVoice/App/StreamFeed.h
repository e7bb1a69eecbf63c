#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/Task.h"

namespace tamsel::app {

// Reads a stream on a thread of its own (`next` blocks for its next element, none once it has ended) and
// hands every element, in order and unchanged, to `apply` on `queue` (the main thread), as long as
// `alive` has not expired. `fetch`, when given, runs on the reading thread for each element before it is
// handed on, for a blocking call that belongs with it. The feed ends with its stream or when the returned
// task is cancelled.
template <typename Element, typename Extra = std::monostate>
std::shared_ptr<platform::Task>
feedFrom(std::type_identity_t<std::function<std::optional<Element>(std::stop_token)>> next,
         platform::MainQueue& queue, std::weak_ptr<void> alive,
         std::type_identity_t<std::function<void(Element, Extra)>> apply,
         std::type_identity_t<std::function<Extra(const Element&)>> fetch = {}) {
    return platform::Task::start([next = std::move(next), &queue, alive = std::move(alive),
                                  apply = std::move(apply), fetch = std::move(fetch)](std::stop_token stop) {
        while (std::optional<Element> element = next(stop)) {
            Extra extra = fetch ? fetch(*element) : Extra{};
            queue.async([alive, apply, element = std::move(*element), extra = std::move(extra)]() mutable {
                if (!alive.expired()) {
                    apply(std::move(element), std::move(extra));
                }
            });
        }
    });
}

// The same over a stream the feed owns.
template <typename Element, typename Extra = std::monostate>
std::shared_ptr<platform::Task>
feedStream(platform::AsyncStream<Element> stream, platform::MainQueue& queue, std::weak_ptr<void> alive,
           std::type_identity_t<std::function<void(Element, Extra)>> apply,
           std::type_identity_t<std::function<Extra(const Element&)>> fetch = {}) {
    auto owned = std::make_shared<platform::AsyncStream<Element>>(std::move(stream));
    return feedFrom<Element, Extra>([owned](std::stop_token stop) { return owned->next(std::move(stop)); },
                                    queue, std::move(alive), std::move(apply), std::move(fetch));
}

} // namespace tamsel::app
