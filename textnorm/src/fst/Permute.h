#pragma once

#include <functional>
#include <span>
#include <string>

#include "textnorm/src/fst/Val.h"

namespace textnorm::fst::driver {

// Receives one serialized text; returns true to stop the enumeration.
using SerializationVisitor = std::function<bool(const std::string&)>;

// Serializes a field list in every field order the verbalize grammars may expect, calling
// visit with each text in turn until it returns true; returns whether it did. The orders
// are all orderings of the list, lexicographic by position (the given order first), or only
// the given order when a field of this level is named "preserve_order". Nested blocks are
// serialized the same way, their texts varying fastest for the last field:
//   name: "value"   ->  name: "value"_
//   preserve_order  ->  preserve_order: true_
//   name { block }  ->  _name_{_<block text>_}_      (_ is one space)
// Texts are made one at a time, so a token verbalized by its first order costs one text,
// not the factorial of its field count.
bool permute(std::span<const Field> fields, const SerializationVisitor& visit);

} // namespace textnorm::fst::driver
