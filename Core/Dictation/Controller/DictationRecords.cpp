/*
 * Forwards dictation's two requests to a shared Store, which the adapter keeps alive for as long
 * as it lives; the adapter's class is local to this file, so callers get one through of().
 */
#include "Core/Dictation/Controller/DictationRecords.h"

#include "Core/Store/Store.h"

namespace tamsel {
namespace {

class StoreDictationRecords final : public DictationRecords {
public:
    explicit StoreDictationRecords(std::shared_ptr<const Store> store) : store_(std::move(store)) {}

    void insert(const Dictation& dictation) override { store_->insert(dictation); }
    std::vector<VocabularyEntry> vocabulary() override { return store_->vocabulary(); }

private:
    std::shared_ptr<const Store> store_;
};

} // namespace

std::shared_ptr<DictationRecords> DictationRecords::of(std::shared_ptr<const Store> store) {
    return std::make_shared<StoreDictationRecords>(std::move(store));
}

} // namespace tamsel
