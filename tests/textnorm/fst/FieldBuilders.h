#pragma once

#include <string>
#include <utility>
#include <vector>

#include "textnorm/src/fst/Val.h"

namespace textnorm::testing {

// Fields of a tagged token, built the way the tag parser reads them.
inline fst::driver::Field text(std::string name, std::string value) {
    return {std::move(name), {fst::driver::Val::Text{std::move(value)}}};
}
inline fst::driver::Field block(std::string name, std::vector<fst::driver::Field> fields) {
    return {std::move(name), {fst::driver::Val::Fields{std::move(fields)}}};
}
inline fst::driver::Field preserveOrder() {
    return {"preserve_order", {fst::driver::Val::PreserveOrder{}}};
}

} // namespace textnorm::testing
