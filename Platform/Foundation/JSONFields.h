#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

// Where a value sits in a JSON document, as failures name it: members joined by dots, elements by
// their index ("functions.prefill.inputs[2].name"). The document itself is "".
std::string jsonMemberPath(std::string_view where, std::string_view key);
std::string jsonElementPath(std::string_view where, std::size_t index);
// "<where>: <problem>", or the problem alone for the document itself.
std::string jsonFieldMessage(const std::string& where, const std::string& problem);

// The value of a JSON integer that fits in `Integer`; nothing for anything else (a fraction, a
// boolean, text, a number out of range).
template <class Integer, class Json> std::optional<Integer> jsonInteger(const Json& value) {
    static_assert(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>);
    if (!value.is_number_integer()) {
        return std::nullopt;
    }
    if (value.is_number_unsigned()) {
        const auto number = value.template get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<Integer>::max())) {
            return std::nullopt;
        }
        return static_cast<Integer>(number);
    }
    const auto number = value.template get<std::int64_t>();
    if constexpr (std::is_unsigned_v<Integer>) {
        if (number < 0 || static_cast<std::uint64_t>(number) > std::numeric_limits<Integer>::max()) {
            return std::nullopt;
        }
    } else if (number < std::numeric_limits<Integer>::min() || number > std::numeric_limits<Integer>::max()) {
        return std::nullopt;
    }
    return static_cast<Integer>(number);
}

// Strict reading of a JSON document's fields (nlohmann::json or ordered_json): a required member
// must be there, and every value must have its type, where nlohmann alone would take a boolean for
// a number or 1.5 for an integer. An optional member that is missing or null reads as absent.
//
// A failure names where it is and what is wrong there; `Failure::raise(where, problem)`, which must
// not return, throws the caller's own error with it, so each format keeps the error its callers
// catch. Formats add their own checks with fail().
template <class Failure> struct JSONFields {
    JSONFields() = delete;

    [[noreturn]] static void fail(const std::string& where, const std::string& problem) {
        Failure::raise(where, problem);
    }

    template <class Json> static const Json& object(const Json& json, const std::string& where) {
        if (!json.is_object()) {
            fail(where, "expected an object");
        }
        return json;
    }

    template <class Json> static const Json& list(const Json& json, const std::string& where) {
        if (!json.is_array()) {
            fail(where, "expected a list");
        }
        return json;
    }

    // The member `key` of the object at `where`.
    template <class Json>
    static const Json& member(const Json& json, std::string_view key, const std::string& where = {}) {
        const auto found = object(json, where).find(std::string(key));
        if (found == json.end()) {
            fail(where, "\"" + std::string(key) + "\" is missing");
        }
        return *found;
    }

    // The member `key` of the object at `where`; null when it is missing or null.
    template <class Json>
    static const Json* optionalMember(const Json& json, std::string_view key, const std::string& where = {}) {
        const auto found = object(json, where).find(std::string(key));
        if (found == json.end() || found->is_null()) {
            return nullptr;
        }
        return &*found;
    }

    // The value at `where` as a T: std::string, bool, an integer type (in its range), float or
    // double (in its range), or a std::vector of those.
    template <class T, class Json> static T value(const Json& json, const std::string& where) {
        if constexpr (std::is_same_v<T, std::string>) {
            if (!json.is_string()) {
                fail(where, "expected text");
            }
            return json.template get<std::string>();
        } else if constexpr (std::is_same_v<T, bool>) {
            if (!json.is_boolean()) {
                fail(where, "expected true or false");
            }
            return json.template get<bool>();
        } else if constexpr (std::is_integral_v<T>) {
            if (!json.is_number_integer()) {
                fail(where, "expected an integer");
            }
            const std::optional<T> number = jsonInteger<T>(json);
            if (!number) {
                fail(where, "the integer is out of range");
            }
            return *number;
        } else if constexpr (std::is_floating_point_v<T>) {
            if (!json.is_number()) {
                fail(where, "expected a number");
            }
            const double number = json.template get<double>();
            if (std::fabs(number) > std::numeric_limits<T>::max()) {
                fail(where, "the number is out of range");
            }
            return static_cast<T>(number);
        } else {
            static_assert(IsVector<T>::value, "a type JSONFields does not read");
            T elements;
            elements.reserve(list(json, where).size());
            for (std::size_t index = 0; index < json.size(); ++index) {
                elements.push_back(
                    JSONFields::value<typename T::value_type>(json[index], jsonElementPath(where, index)));
            }
            return elements;
        }
    }

    // The member `key` of the object at `where`, as a T.
    template <class T, class Json>
    static T required(const Json& json, std::string_view key, const std::string& where = {}) {
        return value<T>(member(json, key, where), jsonMemberPath(where, key));
    }

    // The member `key` of the object at `where`, as a T; absent when it is missing or null.
    template <class T, class Json>
    static std::optional<T> optional(const Json& json, std::string_view key, const std::string& where = {}) {
        const Json* found = optionalMember(json, key, where);
        if (found == nullptr) {
            return std::nullopt;
        }
        return value<T>(*found, jsonMemberPath(where, key));
    }

private:
    template <class T> struct IsVector : std::false_type {};
    template <class Element> struct IsVector<std::vector<Element>> : std::true_type {};
};

} // namespace platform
