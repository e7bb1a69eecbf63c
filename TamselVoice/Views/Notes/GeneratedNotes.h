#pragma once

#include <string>

#include <QWidget>

namespace tamsel::app {

// The cloud-written notes, read-only and selectable: headings, bullets with their markers and
// paragraphs, each with its inline markup; links are opened by the link opener only. `compact` is the
// notepad's smaller variant.
class GeneratedNotes : public QWidget {
public:
    GeneratedNotes(const std::string& markdown, bool compact, QWidget* parent = nullptr);

    void setMarkdown(const std::string& markdown);
    const std::string& markdown() const { return markdown_; }

private:
    void rebuild();

    std::string markdown_;
    bool compact_;
};

} // namespace tamsel::app
