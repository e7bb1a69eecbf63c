#pragma once

#include <functional>
#include <optional>

#include <QTextEdit>

#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Palette.h"

class QLabel;

namespace tamsel::app {

class NotesSpellHighlighter;

// The editor of the user's own meeting notes, on display text (bullet lines "• "): a fixed line grid,
// bullets with a hanging indent, "- " or "* " typed on an empty line becoming a bullet, Return
// continuing or ending a list, an undo history of its own and a placeholder while the text is empty.
// The caller owns the text: the editor reports every change through `onTextChange` and shows whatever
// `setBoundText` hands it. Main thread only.
class NotesEditor : public QTextEdit {
public:
    enum class Typography { page, companion };

    NotesEditor(Typography typography, QWidget* parent = nullptr);
    ~NotesEditor() override;

    // The binding's write side: called with the whole text after every change the user makes.
    std::function<void(const QString& text)> onTextChange;

    // An update from the caller: a different text replaces the shown one and empties the undo history;
    // while an input method composes, the shown text is kept.
    void setBoundText(const QString& text);
    void setPlaceholder(const QString& placeholder);
    QString placeholder() const;
    bool placeholderShown() const;
    // Whether an input-method composition is in progress.
    bool composing() const { return composing_; }
    // Colours again for the current appearance, when it differs from the one last applied.
    void refreshAppearance();

    static QFont typographyFont(Typography typography);
    static double lineHeight(Typography typography);
    static double bulletIndent(Typography typography);
    // The line height minus the font's natural line height: how far below the top the placeholder
    // sits; callers pull the editor up by half of it.
    static double leading(Typography typography);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void userChanged();
    // The whole text restyled in one edit block, joined to the edit that caused it.
    void applyStyle(bool joinPrevious);
    void convertTypedBulletMarker();
    // True when the Return was taken: the line begins with "• ".
    bool handleReturn();
    void updatePlaceholder();
    void applyEnabled();
    void layoutPlaceholder();
    QColor color(const ThemeColor& themeColor) const;

    Typography typography_;
    QLabel* placeholder_;
    NotesSpellHighlighter* highlighter_;
    std::optional<Appearance> scheme_;
    bool composing_ = false;
    QString preedit_;
    // Set while the editor changes its own text, so those changes are not taken for the user's.
    bool editing_ = false;
};

} // namespace tamsel::app
