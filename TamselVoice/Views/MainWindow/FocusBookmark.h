#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "TamselVoice/State/MainWindow/TextSelection.h"

namespace tamsel::app {

// Which widget of a window had keyboard focus, and its selected text range when it was a text field or
// editor, so that focus can go back there later. The widget is held weakly.
class FocusBookmark {
public:
    // Asks the window to focus a widget; false when it refused.
    using Admit = std::function<bool(QWidget*)>;

    // The focus widget of `window` when it lies in `root`.
    FocusBookmark(QWidget* window, QWidget* root);

    QWidget* responder() const { return responder_.data(); }
    const std::optional<TextSelection>& selection() const { return selection_; }

    // False when the widget has gone, moved to another window or was refused; otherwise it holds focus,
    // with its saved selection fitted to its current text.
    bool restore(QWidget* window, const Admit& admit) const;

    // The selection of a single- or multi-line text widget; none for other widgets.
    static std::optional<TextSelection> selectionOf(const QWidget* widget);
    static void select(QWidget* widget, TextSelection selection);

private:
    QPointer<QWidget> responder_;
    std::optional<TextSelection> selection_;
};

} // namespace tamsel::app
