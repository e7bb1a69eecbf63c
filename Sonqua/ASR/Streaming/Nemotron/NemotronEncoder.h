#pragma once

namespace sonqua {

// The name under which the English Nemotron encoder stage is known; it carries nothing.
struct NemotronEncoder {
    NemotronEncoder() = delete;
};

} // namespace sonqua
