#pragma once

#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "Core/Model/Dictation.h"
#include "Core/Model/MeetingRow.h"

namespace tamsel {
class Store;
}

namespace tamsel::app {

// The store opened and the first window's lists read on a thread of their own, started by the entry point
// before the Qt application is made: neither then waits for the windows to be built. Joined when it goes.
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
    // The lists once they are read, none of a list that could not be read (nor of a store that could not
    // be opened). Call once.
    Lists lists();

    // The lists of an open store, as the first window shows them.
    static Lists read(const Store& store);

private:
    std::promise<std::shared_ptr<Store>> storePromise_;
    std::future<std::shared_ptr<Store>> store_;
    std::promise<Lists> listsPromise_;
    std::future<Lists> lists_;
    std::jthread thread_;
};

} // namespace tamsel::app
