/*
 * Keeps header fields as a plain list searched through sameHeaderName, so several fields of one
 * name can stand side by side until set() or remove() clears them together.
 */
#include "Platform/Net/HTTPHeaders.h"

#include <algorithm>

#include "Platform/Foundation/Ascii.h"

namespace platform {

bool sameHeaderName(std::string_view left, std::string_view right) {
    return equalsIgnoringASCIICase(left, right);
}

void HTTPHeaders::set(std::string_view name, std::string value) {
    std::string fieldName(name);
    remove(name);
    // The new field goes to the end, not to the old one's place: setting "a" in A, B gives B, a.
    fields_.emplace_back(std::move(fieldName), std::move(value));
}

void HTTPHeaders::add(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
}

void HTTPHeaders::remove(std::string_view name) {
    std::erase_if(fields_, [&](const Field& field) { return sameHeaderName(field.first, name); });
}

std::optional<std::string> HTTPHeaders::value(std::string_view name) const {
    std::optional<std::string> joined;
    for (const auto& [fieldName, fieldValue] : fields_) {
        if (!sameHeaderName(fieldName, name)) {
            continue;
        }
        // Tests whether a field was found, not whether it has text: an empty value followed by "x"
        // gives ", x".
        if (joined) {
            *joined += ", " + fieldValue;
        } else {
            joined = fieldValue;
        }
    }
    return joined;
}

bool HTTPHeaders::contains(std::string_view name) const {
    return std::ranges::any_of(fields_,
                               [&](const Field& field) { return sameHeaderName(field.first, name); });
}

} // namespace platform
