#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Cloud/Ask/AskCitation.h"
#include "Core/Cloud/Ask/AskOutcome.h"
#include "Core/Cloud/AskRoundWire.h"
#include "Core/Cloud/AskSearch.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

class Store;
class TamselAPI;

// The end of one question's run.
struct AskRun {
    AskOutcome outcome;
    // The round the run ended in, 1 to 3.
    std::int64_t rounds = 1;
    // Every passage sent to the service, in the order sent.
    std::vector<AskPassageWire> passages;

    friend bool operator==(const AskRun&, const AskRun&) = default;
};

// Answers one question over all stored meetings with the cloud service, which never sees the store:
// each round sends the question with every search round answered so far, and the service answers or
// asks for searches, which the runner runs locally and numbers P1, P2 ... across the run. The third
// request must be answered. Holds no state between runs; writes nothing and logs nothing.
class AskRunner {
public:
    // Told the number of each round before its request: 1, then 2, then 3.
    using RoundCallback = std::function<void(std::int64_t round)>;

    static constexpr std::string_view failureText = "Couldn't get an answer. Try again.";

    // Both are shared and must outlive the runner.
    AskRunner(const TamselAPI& cloud, const Store& store) : cloud_(cloud), store_(store) {}

    // Blocks the calling thread until the run ends; never throws. Requesting `stop` cancels the
    // request in flight, which fails the run like any failed request.
    AskRun run(const std::string& question, const RoundCallback& onRound, std::stop_token stop = {}) const;

private:
    struct CitedPassage {
        platform::UUID meetingID;
        std::string title;
        std::string at;
        std::optional<std::int64_t> startMs;
    };
    // By passage number; numbers are never reused within a run.
    using CitedTable = std::map<std::int64_t, CitedPassage>;

    // One round's searches run and their passages numbered from `nextID` into `cited`.
    std::vector<AskPassageWire> passages(const std::vector<AskSearch>& searches, std::int64_t nextID,
                                         CitedTable& cited) const;
    // The "[Pn]" markers of the tidied answer that name sent passages, each once, in order.
    static std::vector<AskCitation> citations(std::string_view answer, const CitedTable& cited);
    // Every round's queries in order, each once.
    static std::vector<std::string> dedupedQueries(const std::vector<AskRoundWire>& rounds);

    const TamselAPI& cloud_;
    const Store& store_;
};

} // namespace tamsel
