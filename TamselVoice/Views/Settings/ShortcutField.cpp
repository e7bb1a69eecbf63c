/*
 * Builds one settings row from three buttons and keeps it in step with AppState. A click writes to
 * the state and leaves the widgets alone; render(), registered through observeState(), reads the
 * slot's shortcut and the recording slot and redraws the row. Which slot is recording lives in the
 * state, not here, so a field checks that the slot is its own before it ends a recording. Hiding
 * the field, destroying it, or focus leaving its window all go through that check. The state is
 * held by reference and used in the destructor, so it must outlive the field.
 */
#include "TamselVoice/Views/Settings/ShortcutField.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include "Core/Dictation/Shortcuts/Shortcut.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/Settings/Keycap.h"

namespace tamsel::app {
namespace {

// The field's face: at least 110 × 26 with 6 at the sides, on glass with continuous corners of 6, edged
// orange (1.5) while recording and with the glass edge (0.5) otherwise.
class ShortcutFace : public QAbstractButton {
public:
    explicit ShortcutFace(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(110, 26);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setRecording(bool recording) {
        recording_ = recording;
        update();
    }

    QSize sizeHint() const override {
        // The layout's hint already includes the row's side margins. Without a layout, QSize() is
        // -1 × -1 and the minimum wins. The size policy is fixed, so this hint decides the face's
        // size: content 90 wide gives 110, content 140 wide gives 140.
        const QSize content = layout() != nullptr ? layout()->sizeHint() : QSize();
        return {std::max(110, content.width()), std::max(26, content.height())};
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = ThemeEnvironment::appearance(this);
        const double edge = recording_ ? 1.5 : 0.5;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, Palette::glass.resolve(appearance));
        // A pen straddles its path, so the outline is inset by half the edge to keep the whole
        // stroke inside the widget. With an edge of 1.5 the path lies 0.75 in and its radius drops
        // to 5.25, which keeps the corners parallel to the fill.
        QPainterPath inner;
        inner.addRoundedRect(QRectF(rect()).adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), 6 - edge / 2,
                             6 - edge / 2);
        painter.setPen(QPen(
            recording_ ? Palette::orange.resolve(appearance) : Palette::glassEdge.resolve(appearance), edge));
        painter.drawPath(inner);
    }

private:
    bool recording_ = false;
};

// The borderless turn-off button: the "xmark.circle.fill" symbol in the secondary colour.
class TurnOffButton : public QPushButton {
public:
    explicit TurnOffButton(QWidget* parent) : QPushButton(parent) {
        setFlat(true);
        setFixedSize(18, 18);
        setCursor(Qt::PointingHandCursor);
        setToolTip("Turn off");
        setAccessibleName("Turn off");
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A margin of 2 on each side centres the 14-wide symbol in the 18-wide button.
        Symbols::draw(painter, "xmark.circle.fill", QRectF(2, 2, 14, 14),
                      Palette::t2.resolve(ThemeEnvironment::appearance(this)));
    }
};

QLabel* shortcutFaceLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Fonts::system(13));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Palette::t2.resolve(ThemeEnvironment::appearance(parent)));
    label->setPalette(palette);
    return label;
}

} // namespace

ShortcutField::ShortcutField(Shortcuts::Slot slot, AppState& state, QWidget* parent)
    : QWidget(parent), slot_(slot), state_(state) {
    setObjectName(QString("shortcut-field-") +
                  QString::fromUtf8(slot.rawValue().data(), slot.rawValue().size()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    reset_ = new QPushButton("Reset", this);
    reset_->setFlat(true);
    reset_->setCursor(Qt::PointingHandCursor);
    reset_->setStyleSheet("QPushButton { border: none; color: palette(link); }");
    connect(reset_, &QPushButton::clicked, this,
            [this] { state_.setShortcut(slot_.defaultShortcut(), slot_); });
    row->addWidget(reset_, 0, Qt::AlignVCenter);

    auto* face = new ShortcutFace(this);
    face->setAccessibleName(QString::fromUtf8(slot.name().data(), slot.name().size()) + " shortcut");
    faceRow_ = new QHBoxLayout(face);
    faceRow_->setContentsMargins(6, 0, 6, 0);
    faceRow_->setSpacing(4);
    faceRow_->setAlignment(Qt::AlignCenter);
    face_ = face;
    connect(face_, &QAbstractButton::clicked, this, [this] { clicked(); });
    row->addWidget(face_, 0, Qt::AlignVCenter);

    turnOff_ = new TurnOffButton(this);
    connect(turnOff_, &QPushButton::clicked, this, [this] { state_.setShortcut(std::nullopt, slot_); });
    row->addWidget(turnOff_, 0, Qt::AlignVCenter);

    // Another window taking the focus (the user switching away) ends this field's recording.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        // Null means that none of the app's windows has the focus. Moving between widgets of this
        // window does not emit the signal, so recording goes on then.
        if (focused == nullptr || focused != window()->windowHandle()) {
            endOwnRecording();
        }
    });
    // Comes last, because render() uses reset_, face_, faceRow_ and turnOff_, which are null until
    // they are set above.
    observeState(this, [this] { render(); });
}

ShortcutField::~ShortcutField() {
    endOwnRecording();
}

bool ShortcutField::recording() const {
    return state_.recordingSlot.get() == slot_;
}

QString ShortcutField::faceText() const {
    // Recording is checked first, as in render(), so a slot that already has a shortcut still
    // reads as waiting for keys. Otherwise the caps are joined: Ctrl and K give "Ctrl K".
    if (recording()) {
        return "Press keys\u2026";
    }
    const std::optional<Shortcut> current = state_.shortcut(slot_);
    if (!current) {
        return "Off";
    }
    QStringList symbols;
    for (const std::string& symbol : current->keycaps()) {
        symbols << QString::fromStdString(symbol);
    }
    return symbols.join(' ');
}

void ShortcutField::render() {
    const std::optional<Shortcut> current = state_.shortcut(slot_);
    const bool isRecording = recording();
    // A slot that is turned off offers Reset too when its default is a shortcut, since an empty
    // optional differs from a filled one.
    reset_->setVisible(current != slot_.defaultShortcut());
    turnOff_->setVisible(current.has_value());
    // The cast relies on the constructor, the one place that assigns face_, having stored a
    // ShortcutFace there.
    static_cast<ShortcutFace*>(face_)->setRecording(isRecording);
    // takeAt() returns null once the layout is empty, which ends the loop. A layout item does not
    // own its widget, so both are deleted; otherwise the old caps would stay on as children of the
    // face.
    while (QLayoutItem* item = faceRow_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (isRecording || !current) {
        faceRow_->addWidget(shortcutFaceLabel(isRecording ? "Press keys\u2026" : "Off", face_));
    } else {
        for (const std::string& symbol : current->keycaps()) {
            faceRow_->addWidget(new Keycap(QString::fromStdString(symbol), face_));
        }
    }
    // The number and width of the caps may have changed, so the outer row has to ask for
    // sizeHint() again.
    face_->updateGeometry();
}

void ShortcutField::clicked() {
    if (recording()) {
        state_.endRecording();
    } else {
        state_.beginRecording(slot_);
    }
}

// Without the check, hiding or destroying one field would stop a recording that belongs to another
// slot.
void ShortcutField::endOwnRecording() {
    if (recording()) {
        state_.endRecording();
    }
}

void ShortcutField::hideEvent(QHideEvent* event) {
    // A window going to the background hides nothing of the page; only the field's own removal counts.
    if (!event->spontaneous()) {
        endOwnRecording();
    }
    QWidget::hideEvent(event);
}

} // namespace tamsel::app
