#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The English normalization operations behind the C interface. Each takes valid UTF-8 and
// never fails. Until the rule-based pipelines exist they are implemented by
// SpokenToWrittenFallback.cpp and WrittenToSpokenFallback.cpp, which give the results the
// pipelines give when no class accepts anything.
namespace textnorm {

// Spoken to written, the trimmed text taken as one span.
std::string normalize_inner(std::string_view text, bool keep_second);

// Spoken to written over a sentence; max_span_tokens below 2 acts as 1.
std::string normalize_sentence_inner(std::string_view text, std::size_t max_span_tokens, bool aviation,
                                     bool keep_second);

// Written to spoken, the trimmed text taken as one span.
std::string tn_normalize(std::string_view text);

// Written to spoken over a sentence; max_span below 2 acts as 1.
std::string tn_normalize_sentence_with_max_span(std::string_view text, std::size_t max_span);

} // namespace textnorm
