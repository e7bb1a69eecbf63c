#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"
#include "Sonqua/Diarizer/Speakers/RawEmbedding.h"
#include "Sonqua/Diarizer/Speakers/SendableSpeaker.h"

namespace sonqua {

// A known voice: its main embedding (what new segments are matched against), the history of per-segment
// embeddings the main one is recomputed from, the speech it has gathered and when it changed. Speakers
// are the same when their ids are, whatever else they hold. Every field but the id may be written
// directly; the operations below keep the main embedding at unit length.
//
// The operations that move `updatedAt` take the moment to use, the current time unless given.
class Speaker {
public:
    // The most raw embeddings addRawEmbedding keeps.
    static constexpr std::size_t maxRawEmbeddings = 50;

    // A speaker with a fresh random id, named after it, and no embedding; what decoding starts from.
    Speaker();
    // A missing id is a fresh random UUID's text and a missing name the id; the embedding is kept at unit
    // length, and missing dates are both the one moment read now. The embedding does not enter the history.
    Speaker(std::optional<std::string> givenId, std::optional<std::string> givenName,
            std::span<const float> embedding, float seconds = 0, std::optional<platform::Date> created = {},
            std::optional<platform::Date> updated = {}, bool permanent = false);

    const std::string& id() const { return id_; }

    // Folds in one segment's embedding when it carries enough energy (a norm above 0.1; otherwise nothing
    // changes): it joins the history, and the main embedding becomes `alpha` parts the history's mean and
    // 1 − alpha parts the new vector, at unit length. Adds the duration and one update.
    void updateMainEmbedding(float seconds, std::span<const float> embedding, const platform::UUID& segmentId,
                             float alpha, platform::Date now = platform::Date::now());
    // Appends to the history (dropping its front entry when it is full) and recomputes the main embedding.
    // An embedding without enough energy is ignored.
    void addRawEmbedding(const RawEmbedding& embedding, platform::Date now = platform::Date::now());
    // Removes the first history entry of the segment and recomputes the main embedding from the rest
    // (keeping it when none is left); nothing when the history has no such entry.
    std::optional<RawEmbedding> removeRawEmbedding(const platform::UUID& segmentId,
                                                   platform::Date now = platform::Date::now());
    // The main embedding becomes the unit-length mean of the history entries as long as the first one
    // (entries of another length are skipped); nothing changes when the history is empty or starts with
    // an empty entry.
    void recalculateMainEmbedding(platform::Date now = platform::Date::now());
    // Takes in the other speaker's history (keeping the 50 newest, newest first, when together they hold
    // more), speech and updates, and the name when one is given. The id, creation time and permanence stay.
    void mergeWith(const Speaker& other, const std::optional<std::string>& keepName = {},
                   platform::Date now = platform::Date::now());

    SendableSpeaker toSendable() const { return SendableSpeaker(*this); }

    friend bool operator==(const Speaker& a, const Speaker& b) { return a.id_ == b.id_; }

    std::string name;
    std::vector<float> currentEmbedding;
    float duration = 0;
    platform::Date createdAt;
    platform::Date updatedAt;
    std::int64_t updateCount = 1;
    std::vector<RawEmbedding> rawEmbeddings;
    // Shields the speaker from merges, overwrites, removals and resets when the database is asked to.
    bool isPermanent = false;

private:
    std::string id_;
};

// One object keyed by the field names in their order here, dates as seconds since 2001; every key is
// required, and reading restores the values as stored without normalising or capping anything.
void to_json(nlohmann::ordered_json& json, const Speaker& speaker);
void from_json(const nlohmann::ordered_json& json, Speaker& speaker);

} // namespace sonqua

template <> struct std::hash<sonqua::Speaker> {
    std::size_t operator()(const sonqua::Speaker& speaker) const noexcept {
        return std::hash<std::string>()(speaker.id());
    }
};
