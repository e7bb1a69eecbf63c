#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Core/Model/Dictation.h"
#include "Core/Model/MeetingRow.h"

namespace tamsel {
class Store;
}

namespace tamsel::app {

// The store opened and the first window's lists read on a thread of their own, started by the entry point
// once the Qt application is made: neither then waits for the windows to be built. Joined when it goes.
class FirstLists {
public:
    struct Lists {
        std::vector<Dictation> dictations;
        std::vector<MeetingRow> rows;
    };

    explicit FirstLists(std::filesystem::path dataFolder);
    ~FirstLists();
    FirstLists(const FirstLists&) = delete;
    FirstLists& operator=(const FirstLists&) = delete;

    // The store once it is open; throws what opening it threw. Call once.
    std::shared_ptr<Store> store();
    // Hands the lists to `job` without waiting for them: on the reading thread once it has read them, or
    // at once on the calling thread when it already has. None of a list that could not be read (nor of a
    // store that could not be opened). Call once.
    void whenRead(std::function<void(Lists)> job);

    // The lists of an open store, as the first window shows them.
    static Lists read(const Store& store);

private:
    // Hands the lists read to whoever asked for them, or keeps them for whenRead().
    void deliver(Lists lists);

    std::promise<std::shared_ptr<Store>> storePromise_;
    std::future<std::shared_ptr<Store>> store_;
    std::mutex mutex_;
    std::optional<Lists> lists_;          // guarded by mutex_: read and not yet taken
    std::function<void(Lists)> whenRead_; // guarded by mutex_
    std::jthread thread_;
};

} // namespace tamsel::app
