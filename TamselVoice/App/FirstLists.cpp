#include "TamselVoice/App/FirstLists.h"

#include <exception>
#include <optional>
#include <utility>

#include "Core/Store/Store.h"

namespace tamsel::app {

namespace {

// As many of each as the first window's lists hold.
constexpr std::int64_t firstListLength = 200;

} // namespace

FirstLists::FirstLists(std::filesystem::path dataFolder)
    : store_(storePromise_.get_future()), lists_(listsPromise_.get_future()),
      thread_([this, dataFolder = std::move(dataFolder)] {
          std::shared_ptr<Store> store;
          try {
              store = std::make_shared<Store>(dataFolder);
          } catch (...) {
              storePromise_.set_exception(std::current_exception());
              listsPromise_.set_value({});
              return;
          }
          storePromise_.set_value(store);
          listsPromise_.set_value(read(*store));
      }) {}

FirstLists::~FirstLists() = default;

std::shared_ptr<Store> FirstLists::store() {
    return store_.get();
}

FirstLists::Lists FirstLists::lists() {
    return lists_.get();
}

FirstLists::Lists FirstLists::read(const Store& store) {
    Lists lists;
    try {
        lists.dictations = store.recentDictations(firstListLength, std::nullopt);
    } catch (const std::exception&) {
        // Counts as none.
    }
    try {
        lists.rows = store.meetingRows(firstListLength, std::nullopt, std::nullopt);
    } catch (const std::exception&) {
        // Counts as none.
    }
    return lists;
}

} // namespace tamsel::app
