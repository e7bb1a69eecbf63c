/*
 * Builds the engine's errors, one factory per case, with two texts prepared at construction: a
 * sentence for people and a code-like form that names the case and its values. The factories go
 * through the private constructor, so case and texts are chosen together in one place. String
 * values pass through quotedLiteral and integer lists through listText. The static textualForm
 * extracts the code-like form from a caught exception, so that it can be given as the underlying
 * text of another error.
 */
#include "Sonqua/TTS/Supertonic/Supertonic3Error.h"

#include <string_view>

#include "Sonqua/TTS/Supertonic/Supertonic3Constants.h"

namespace sonqua {

namespace {

// A string value as code writes it: quoted, with quotes, backslashes and line breaks escaped.
std::string quotedLiteral(std::string_view text) {
    // A value of a"b comes out as "a\"b", so a quote inside a value cannot be taken for its end.
    std::string result = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            result += "\\\"";
            break;
        case '\\':
            result += "\\\\";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        // Other bytes are copied unchanged, including multi-byte UTF-8 characters, whose bytes
        // never equal the ASCII ones escaped above.
        default:
            result += c;
        }
    }
    return result + "\"";
}

std::string joinedLanguages() {
    std::string text;
    for (std::string_view code : Supertonic3Constants::availableLanguages) {
        // An empty result marks the first code, which works because no code in the list is empty.
        if (!text.empty()) {
            text += ", ";
        }
        text += code;
    }
    return text;
}

} // namespace

// An empty list gives "[]".
std::string Supertonic3Error::listText(const std::vector<std::int64_t>& values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += std::to_string(values[i]);
    }
    return text + "]";
}

// The reference keeps the dynamic type, so the cast finds this engine's errors even when they were
// caught as std::exception. Embedding their textual form keeps the case name, which what() does
// not spell out.
std::string Supertonic3Error::textualForm(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Supertonic3Error*>(&error)) {
        return own->textualForm();
    }
    return error.what();
}

// The braces call the private constructor with the case, the description and the textual form, in
// that order; the other factories follow the same pattern.
Supertonic3Error Supertonic3Error::modelFileNotFoundError(const std::string& fileName) {
    return {modelFileNotFound, "Supertonic3 model file not found: " + fileName,
            "modelFileNotFound(" + quotedLiteral(fileName) + ")"};
}

// The underlying text is quoted again here, so quotes inside an embedded textual form come out
// escaped: emptyText becomes underlying: "emptyText", while a form with a quoted value gains
// backslashes.
Supertonic3Error Supertonic3Error::corruptedModelError(const std::string& fileName,
                                                       const std::string& underlying) {
    return {corruptedModel, "Supertonic3 model appears corrupted: " + fileName + " (" + underlying + ")",
            "corruptedModel(" + quotedLiteral(fileName) + ", underlying: " + quotedLiteral(underlying) + ")"};
}

Supertonic3Error Supertonic3Error::downloadFailedError(const std::string& text) {
    return {downloadFailed, "Supertonic3 download failed: " + text,
            "downloadFailed(" + quotedLiteral(text) + ")"};
}

// The description lists the accepted codes, taken from the constants so that it follows changes
// there; the textual form carries just the rejected code.
Supertonic3Error Supertonic3Error::unsupportedLanguageError(const std::string& code) {
    return {unsupportedLanguage,
            "Supertonic3 unsupported language '" + code + "'. Available: " + joinedLanguages(),
            "unsupportedLanguage(" + quotedLiteral(code) + ")"};
}

// Here the first value is labelled too, unlike the file name in corruptedModelError.
Supertonic3Error Supertonic3Error::voiceStyleLoadFailedError(const std::string& path,
                                                             const std::string& underlying) {
    return {voiceStyleLoadFailed, "Supertonic3 voice style load failed at " + path + ": " + underlying,
            "voiceStyleLoadFailed(path: " + quotedLiteral(path) +
                ", underlying: " + quotedLiteral(underlying) + ")"};
}

// The shapes are integer lists and appear unquoted, as in expected: [1, 50, 256].
Supertonic3Error Supertonic3Error::voiceStyleShapeMismatchError(const std::string& component,
                                                                const std::vector<std::int64_t>& expected,
                                                                const std::vector<std::int64_t>& got) {
    return {voiceStyleShapeMismatch,
            "Supertonic3 voice style " + component + " shape mismatch: expected " + listText(expected) +
                ", got " + listText(got),
            "voiceStyleShapeMismatch(component: " + quotedLiteral(component) +
                ", expected: " + listText(expected) + ", got: " + listText(got) + ")"};
}

// The file name is fixed in the description, so the argument needs to give just the reason.
Supertonic3Error Supertonic3Error::unicodeIndexerLoadFailedError(const std::string& text) {
    return {unicodeIndexerLoadFailed, "Supertonic3 unicode_indexer.json load failed: " + text,
            "unicodeIndexerLoadFailed(" + quotedLiteral(text) + ")"};
}

// As with the indexer, the description already names tts.json and the argument supplies the
// reason.
Supertonic3Error Supertonic3Error::configLoadFailedError(const std::string& text) {
    return {configLoadFailed, "Supertonic3 tts.json load failed: " + text,
            "configLoadFailed(" + quotedLiteral(text) + ")"};
}

// With 80 and 70 the textual form is textTooLong(charCount: 80, maxLength: 70).
Supertonic3Error Supertonic3Error::textTooLongError(std::int64_t charCount, std::int64_t maxLength) {
    return {textTooLong,
            "Supertonic3 input chunk has " + std::to_string(charCount) + " chars; max chunk length is " +
                std::to_string(maxLength) + ".",
            "textTooLong(charCount: " + std::to_string(charCount) +
                ", maxLength: " + std::to_string(maxLength) + ")"};
}

// The stage appears in both texts, so a failure can be traced to the model step that raised it.
Supertonic3Error Supertonic3Error::inferenceFailedError(const std::string& stage,
                                                        const std::string& underlying) {
    return {inferenceFailed, "Supertonic3 " + stage + " inference failed: " + underlying,
            "inferenceFailed(stage: " + quotedLiteral(stage) + ", underlying: " + quotedLiteral(underlying) +
                ")"};
}

// Unlike the voice style mismatch, both shapes arrive as ready-made text and are therefore quoted,
// which leaves room for wording beyond a plain list.
Supertonic3Error Supertonic3Error::invalidTensorShapeError(const std::string& stage,
                                                           const std::string& expected,
                                                           const std::string& got) {
    return {invalidTensorShape,
            "Supertonic3 " + stage + " tensor shape mismatch: expected " + expected + ", got " + got,
            "invalidTensorShape(stage: " + quotedLiteral(stage) + ", expected: " + quotedLiteral(expected) +
                ", got: " + quotedLiteral(got) + ")"};
}

// A case without values is written as its bare name, without parentheses.
Supertonic3Error Supertonic3Error::notInitializedError() {
    return {notInitialized, "Supertonic3 manager has not been initialized. Call initialize() first.",
            "notInitialized"};
}

// Carries no values either, so the textual form is again the bare case name.
Supertonic3Error Supertonic3Error::emptyTextError() {
    return {emptyText, "Supertonic3 received empty text after normalization.", "emptyText"};
}

} // namespace sonqua
