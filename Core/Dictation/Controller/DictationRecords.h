#pragma once

#include <memory>
#include <vector>

#include "Core/Model/Dictation.h"
#include "Core/Model/VocabularyEntry.h"

namespace tamsel {

class Store;

// The two things dictation asks of the store: keep a finished dictation, and the user's vocabulary.
// Both block and throw the database's error. The store in the app; tests wrap it to hold or fail a write.
class DictationRecords {
public:
    virtual ~DictationRecords() = default;

    virtual void insert(const Dictation& dictation) = 0;
    // Every entry, ordered by term.
    virtual std::vector<VocabularyEntry> vocabulary() = 0;

    static std::shared_ptr<DictationRecords> of(std::shared_ptr<const Store> store);
};

} // namespace tamsel
