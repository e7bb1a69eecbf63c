#pragma once

#include <string>
#include <variant>
#include <vector>

namespace textnorm::fst::driver {

struct Field;

// The value of one field of a tagged token.
struct Val {
    // A quoted value.
    struct Text {
        std::string value;
        bool operator==(const Text&) const = default;
    };
    // A nested block of fields, in the order the classifier wrote them.
    struct Fields {
        std::vector<Field> fields;
        bool operator==(const Fields& other) const;
    };
    // A field named "preserve_order": the fields beside it keep their given order.
    struct PreserveOrder {
        bool operator==(const PreserveOrder&) const = default;
    };

    std::variant<Text, Fields, PreserveOrder> value;
    bool operator==(const Val&) const = default;
};

struct Field {
    std::string name;
    Val value;
    bool operator==(const Field&) const = default;
};

inline bool Val::Fields::operator==(const Fields& other) const {
    return fields == other.fields;
}

} // namespace textnorm::fst::driver
