#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Core/Model/VocabularyEntry.h"
#include "Core/Store/Store.h"
#include "Platform/Input/Pasteboard.h"

namespace tamsel::app {

// A meeting on the clipboard: its markdown as plain text, for plain fields, and as an HTML fragment with
// headings, nested lists and inline markup, for rich-text editors.
namespace MeetingClipboard {

// The fragment of a markdown document, lines classified as NotesLine does: "<meta charset="utf-8">", then
// headings, paragraphs (consecutive lines joined by "<br>") and lists nested by their indent. Every "<",
// ">", "&", double quote and apostrophe of the text reaches it only as an entity; the only tags are its
// own. No line breaks of its own.
std::string html(std::string_view markdown);

// The meeting page's Copy. The notes part is the cloud-written notes when the editor shows the stored
// notes and those notes were written from them, else the editor text in stored form; the document is the
// meeting's markdown with that part. Replaces the clipboard's contents with the document as text and as
// html(); returns the document.
std::string copy(const Store::WholeMeeting& meeting, std::string_view editorText,
                 const std::vector<VocabularyEntry>& entries, platform::Pasteboard& pasteboard);

} // namespace MeetingClipboard

} // namespace tamsel::app
