/*
 * Opens the store and reads its first lists on one thread, which feeds two separate handovers. A
 * promise carries the store or its opening error; a mutex-guarded pair, lists_ and whenRead_, lets
 * whichever of reader and caller comes second run the job.
 */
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
    : store_(storePromise_.get_future()), thread_([this, dataFolder = std::move(dataFolder)] {
          std::shared_ptr<Store> store;
          try {
              store = std::make_shared<Store>(dataFolder);
          } catch (...) {
              storePromise_.set_exception(std::current_exception());
              // A failed opening still delivers empty lists, so a job given to whenRead() runs in
              // this case too.
              deliver({});
              return;
          }
          // Set before the lists are read, so store() waits for the opening alone.
          storePromise_.set_value(store);
          deliver(read(*store));
      }) {}

FirstLists::~FirstLists() = default;

std::shared_ptr<Store> FirstLists::store() {
    return store_.get();
}

void FirstLists::whenRead(std::function<void(Lists)> job) {
    std::unique_lock lock(mutex_);
    if (!lists_) {
        whenRead_ = std::move(job);
        return;
    }
    Lists lists = *std::exchange(lists_, std::nullopt);
    // Released before the job runs, here and in deliver(), so a slow job never holds the lock.
    lock.unlock();
    job(std::move(lists));
}

void FirstLists::deliver(Lists lists) {
    std::unique_lock lock(mutex_);
    if (std::function<void(Lists)> job = std::exchange(whenRead_, nullptr)) {
        lock.unlock();
        job(std::move(lists));
        return;
    }
    lists_ = std::move(lists);
}

FirstLists::Lists FirstLists::read(const Store& store) {
    Lists lists;
    try {
        lists.dictations = store.recentDictations(firstListLength, std::nullopt);
    } catch (const std::exception&) {
        // Counts as none.
    }
    // Tried apart from the dictations, so one failed read leaves the other list intact.
    try {
        lists.rows = store.meetingRows(firstListLength, std::nullopt, std::nullopt);
    } catch (const std::exception&) {
        // Counts as none.
    }
    return lists;
}

} // namespace tamsel::app
