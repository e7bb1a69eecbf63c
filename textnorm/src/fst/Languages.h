#pragma once

#include <string>
#include <string_view>

// Grammar-driven written-to-spoken normalization, one entry point per language. Each loads
// its language's grammars on first use (classify, verbalize and, for English and Hindi,
// post-process) and runs the tagged-token driver; verbalized tokens are joined by one space,
// or by nothing for Japanese and Chinese. A text the classify grammar does not accept comes
// back unchanged.
namespace textnorm::fst {

namespace de {
std::string normalize(std::string_view text);
}
namespace en {
std::string normalize(std::string_view text);
}
namespace es {
std::string normalize(std::string_view text);
}
namespace fr {
std::string normalize(std::string_view text);
}
namespace hi {
std::string normalize(std::string_view text);
}
namespace ja {
std::string normalize(std::string_view text);
}
namespace zh {
std::string normalize(std::string_view text);
}

} // namespace textnorm::fst
