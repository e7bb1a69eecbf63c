#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The English spoken-to-written operations behind the C interface. Each takes valid UTF-8 and never
// fails. (Written to spoken is src/tn/WrittenToSpoken.h.)
namespace textnorm {

// Spoken to written, the trimmed text taken as one span.
std::string normalize_inner(std::string_view text, bool keep_second);

// Spoken to written over a sentence; max_span_tokens below 2 acts as 1.
std::string normalize_sentence_inner(std::string_view text, std::size_t max_span_tokens, bool aviation,
                                     bool keep_second);

} // namespace textnorm
