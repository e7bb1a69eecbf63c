/*
 * Shows the state's current shortcut refusal when it concerns this label's slot, and hides the
 * label otherwise; render(), registered through observeState(), does both.
 */
#include "TamselVoice/Views/Settings/ShortcutRefusalLine.h"

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Design/ObservedRender.h"

namespace tamsel::app {

ShortcutRefusalLine::ShortcutRefusalLine(Shortcuts::Slot slot, AppState& state, QWidget* parent)
    : QLabel(parent), slot_(slot), state_(state) {
    setObjectName(QString("shortcut-refusal-") +
                  QString::fromUtf8(slot.rawValue().data(), slot.rawValue().size()));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(Fonts::system(12));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(0xFF, 0x45, 0x3A));
    setPalette(palette);
    observeState(this, [this] { render(); });
}

void ShortcutRefusalLine::render() {
    const std::optional<ShortcutRefusal>& refusal = state_.shortcutRefusal.get();
    // The state holds one refusal for all slots, so the slot must match too. The test for a
    // present value comes first, as an empty optional must not be dereferenced.
    const bool shows = refusal && refusal->slot == slot_;
    setText(shows ? QString::fromStdString(refusal->message) : QString());
    // A hidden label takes no space in its layout.
    setVisible(shows);
}

} // namespace tamsel::app
