#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Sonqua/G2P/Mandarin/MandarinJiebaHmmTables.h"

namespace sonqua {

// Cuts a run of Hanzi that the dictionary does not cover into probable words: each character is
// the begin, middle or end of a word or a word alone, decoded by Viterbi over the tables' log
// probabilities. An immutable value; `segment` is pure and may run on any thread.
class MandarinJiebaHmm {
public:
    explicit MandarinJiebaHmm(MandarinJiebaHmmTables tables);

    // Words in order whose concatenation is exactly `text`, split into user-perceived characters;
    // never fails. One character comes back whole without the tables being consulted; characters
    // the tables lack score unknownCharLogProb in every state. On equal scores the earlier listed
    // predecessor wins and the last character closes a word rather than standing alone.
    std::vector<std::string> segment(std::string_view text) const;

    const MandarinJiebaHmmTables& tables() const { return tables_; }

private:
    MandarinJiebaHmmTables tables_;
};

} // namespace sonqua
