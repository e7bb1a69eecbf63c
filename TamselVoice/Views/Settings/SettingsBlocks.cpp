/*
 * Supplies the parts that settings pages are put together from: a scrolling page, ruled sections,
 * captioned rows, a switch and a permission row. Widgets are handed down and reparented on the
 * way, a control to its row and a row to its section, so Qt's parent tree owns them. Painted parts
 * resolve their palette colours at paint time. Showing and hiding carries state here: a rule
 * copies its row, and a permission row reads its answer from which child is hidden.
 */
#include "TamselVoice/Views/Settings/SettingsBlocks.h"

#include <utility>

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Views/Design/Glass.h"
#include "TamselVoice/Views/Design/TeachingEmpty.h"

namespace tamsel::app {
namespace {

// Plain text whose colour is resolved when it is drawn, so an appearance change repaints it at once.
class SettingsText : public QLabel {
public:
    SettingsText(const QString& text, const ThemeColor& color, QWidget* parent)
        : QLabel(text, parent), color_(color) {
        // Without this QLabel could take text with tags for rich text and size it differently from
        // the plain drawing below.
        setTextFormat(Qt::PlainText);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setPen(color_.resolve(ThemeEnvironment::appearance(this)));
        painter.setFont(font());
        // Replaces QLabel's own painting, so alignment and wrapping have to be passed on by hand.
        painter.drawText(contentsRect(), static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0),
                         text());
    }

private:
    ThemeColor color_;
};

// The fade over a page's bottom edge: clear page colour above, opaque below; it takes no clicks.
class SettingsFade : public QWidget {
public:
    explicit SettingsFade(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        QColor bottom = Palette::page.resolve(ThemeEnvironment::appearance(this));
        QColor top = bottom;
        // The same colour with no alpha, so the fade changes opacity and not hue.
        top.setAlphaF(0);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        painter.fillRect(rect(), gradient);
    }
};

// The green check and "Allowed" in t2, both system 13.
class AllowedMark : public QWidget {
public:
    explicit AllowedMark(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        // Keeps 14 free at the left for the check, which paintEvent draws and the layout knows
        // nothing of.
        row->addSpacing(14);
        row->addWidget(settingsLabel("Allowed", Fonts::system(13), Palette::t2, this));
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centred by height: a widget 20 high puts the top of the check at 3.
        Symbols::draw(painter, "checkmark.circle.fill", QRectF(0, (height() - 14) / 2.0, 14, 14),
                      QColor(0x30, 0xD1, 0x58));
    }
};

// Shows a row's rule while the row shows.
class SettingsRuleFollower : public QObject {
public:
    // The rule is the parent, so the filter is deleted with it, and Qt then stops calling it for
    // the row.
    explicit SettingsRuleFollower(QWidget* rule) : QObject(rule), rule_(rule) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // These events report the row's own hiding and showing, even while the page is off screen.
        // isHidden fits them: it ignores hidden ancestors, where isVisible would count them.
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
            rule_->setHidden(static_cast<QWidget*>(watched)->isHidden());
        }
        return false;
    }

private:
    QWidget* rule_;
};

} // namespace

QLabel* settingsLabel(const QString& text, const QFont& font, const ThemeColor& color, QWidget* parent) {
    auto* label = new SettingsText(text, color, parent);
    label->setFont(font);
    return label;
}

SettingsPage::SettingsPage(const QString& title, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget();
    auto* outer = new QHBoxLayout(inner);
    outer->setContentsMargins(40, 32, 40, 44);
    outer->setSpacing(0);
    auto* body = new QWidget(inner);
    // The widest page, 760, less the side margins of 40 each: the body stops growing at 680.
    body->setMaximumWidth(760 - 80);
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(32);
    column_->addWidget(
        settingsLabel(title, Fonts::system(34, QFont::Normal, Fonts::Design::serif), Palette::t1, body));
    outer->addWidget(body, 1, Qt::AlignTop | Qt::AlignLeft);
    outer->addStretch(0);
    setWidget(inner);
    // The panel's page colour shows through; setWidget turned the content's own fill on.
    inner->setAutoFillBackground(false);
    // A child of the page and not of the scrolled content, so it stays at the bottom edge while
    // the content moves.
    fade_ = new SettingsFade(this);
}

void SettingsPage::addContent(QWidget* content) {
    column_->addWidget(content);
}

void SettingsPage::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    const QRect area = viewport()->geometry();
    // QRect's bottom is the last pixel line, hence the 1: an area from 0 with a height of 600 has
    // its bottom at 599, and the fade covers 576 to 599.
    fade_->setGeometry(area.left(), area.bottom() + 1 - 24, area.width(), 24);
    fade_->raise();
}

SettingsSection::SettingsSection(const QString& title, QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addWidget(
        settingsLabel(title, Fonts::system(21, QFont::Normal, Fonts::Design::serif), Palette::t1, this));
    column_->addSpacing(10);
    column_->addWidget(new DaylightRule(this));
}

void SettingsSection::addRow(QWidget* row) {
    // Comes before the hidden state is read below, since a widget with no parent that was never
    // shown counts as hidden.
    row->setParent(this);
    column_->addWidget(row);
    auto* rule = new DaylightRule(this);
    column_->addWidget(rule);
    // A row that shows nothing gets no rule.
    rule->setHidden(row->isHidden());
    // The rule has just copied the row's present state; from here on the filter carries over each
    // change.
    row->installEventFilter(new SettingsRuleFollower(rule));
}

void SettingsSection::setFootnote(const QString& text) {
    column_->addSpacing(8);
    QLabel* footnote = settingsLabel(text, Fonts::system(12.5), Palette::t3, this);
    footnote->setWordWrap(true);
    column_->addWidget(footnote);
}

SettingsRow::SettingsRow(const QString& title, const QString& caption, QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(12);
    auto* words = new QVBoxLayout();
    words->setSpacing(3);
    words->addWidget(settingsLabel(title, Fonts::system(15, QFont::Medium), Palette::t1, this));
    // The caption label exists only if there is a caption at construction; setCaption ignores rows
    // built without one.
    if (!caption.isEmpty()) {
        caption_ = settingsLabel(caption, Fonts::system(13), Palette::t2, this);
        words->addWidget(caption_);
    }
    row->addLayout(words);
    row->addStretch(1);
    if (trailing != nullptr) {
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

void SettingsRow::setCaption(const QString& caption) {
    if (caption_ != nullptr) {
        caption_->setText(caption);
    }
}

SettingsSwitch::SettingsSwitch(const QString& accessibleName, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsSwitch::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = ThemeEnvironment::appearance(this);
    // Drawn 1 inside the widget's edge, which leaves room for the smoothed outline.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(track, track.height() / 2, track.height() / 2);
    if (isChecked()) {
        painter.fillPath(shape, Palette::t1.resolve(appearance));
    } else {
        paintGlass(painter, shape, appearance);
    }
    // The knob keeps 2 clear of the track. For a track 42 by 24 whose left is 1 the knob is 20
    // across, with its left at 3 when off and at 43 - 2 - 20 = 21 when on.
    const double knob = track.height() - 4;
    const double left = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    // On, the track is filled with t1, so the knob takes the page colour to stand out from it.
    painter.setBrush(isChecked() ? Palette::page.resolve(appearance) : Palette::t2.resolve(appearance));
    painter.drawEllipse(QRectF(left, track.top() + 2, knob, knob));
}

PermissionRow::PermissionRow(const QString& label, const QString& reason, std::function<void()> openPane,
                             QWidget* parent)
    : QWidget(parent), openPane_(std::move(openPane)) {
    // Mark and button share one control, and neither is hidden until setAllowed picks between
    // them, so it has to run before the row means anything.
    auto* control = new QWidget();
    auto* stack = new QHBoxLayout(control);
    stack->setContentsMargins(0, 0, 0, 0);
    allowedMark_ = new AllowedMark(control);
    button_ = new CapsuleButton({}, false, control);
    // Called without a check, so the row needs a callable action; an empty one would throw at the
    // click.
    QObject::connect(button_, &QAbstractButton::clicked, this, [this] { openPane_(); });
    stack->addWidget(allowedMark_);
    stack->addWidget(button_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsRow(label, reason, control, this));
}

void PermissionRow::setAllowed(bool allowed, const QString& actionLabel) {
    allowedMark_->setHidden(!allowed);
    button_->setHidden(allowed);
    button_->setText(actionLabel);
    button_->updateGeometry();
}

bool PermissionRow::allowed() const {
    // Asks for the mark's own hidden flag, so the answer also holds while the page is not on
    // screen.
    return !allowedMark_->isHidden();
}

} // namespace tamsel::app
