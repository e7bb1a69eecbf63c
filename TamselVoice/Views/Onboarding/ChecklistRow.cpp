#include "TamselVoice/Views/Onboarding/ChecklistRow.h"

#include <cmath>
#include <utility>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Views/Design/Glass.h"
#include "TamselVoice/Views/Pages/PageText.h"

namespace tamsel::app {

namespace {

// A symbol in `colour`, `drawn` points high, centred in a fixed box.
class ChecklistSymbol : public QWidget {
public:
    ChecklistSymbol(QString symbol, double drawn, QSize box, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), drawn_(drawn) {
        setFixedSize(box);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QRectF square(0, 0, drawn_, drawn_);
        square.moveCenter(QRectF(rect()).center());
        Symbols::draw(painter, symbol_, square, Palette::t2.resolve(ThemeEnvironment::appearance(this)));
    }

private:
    QString symbol_;
    double drawn_;
};

// 12-point text inset 10 at the sides and 7 above and below, on glass with continuous corners of 7.
class GlassTextButton : public QAbstractButton {
public:
    explicit GlassTextButton(QWidget* parent) : QAbstractButton(parent) {
        setFont(Fonts::system(12));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return {int(std::ceil(metrics.horizontalAdvance(text()))) + 20,
                int(std::ceil(metrics.height())) + 14};
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        const Appearance appearance = ThemeEnvironment::appearance(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isDown() ? 0.7 : 1);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        paintGlass(painter, shape, appearance);
        painter.setPen(Palette::t1.resolve(appearance));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }
};

} // namespace

ChecklistRow::ChecklistRow(bool granted, const QString& symbol, const QString& label, const QString& reason,
                           const QString& actionLabel, bool optional, std::function<void()> openSettings,
                           QWidget* parent)
    : QWidget(parent), granted_(granted), openSettings_(std::move(openSettings)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, optional ? 15 : 19, 0, optional ? 0 : 19);
    row->setSpacing(12);
    row->addWidget(new ChecklistSymbol(symbol, 21, QSize(24, 24), this), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    label_ = pageLabel(label, Fonts::system(14, QFont::DemiBold), Palette::t1, this);
    label_->setObjectName("checklist-label");
    texts->addWidget(label_);
    reason_ = pageLabel(reason, Fonts::system(12), Palette::t2, this);
    reason_->setObjectName("checklist-reason");
    texts->addWidget(reason_);
    row->addLayout(texts);
    row->addStretch(1);

    allowed_ = new QWidget(this);
    allowed_->setObjectName("checklist-allowed");
    allowed_->setAccessibleName("Allowed");
    auto* mark = new QHBoxLayout(allowed_);
    mark->setContentsMargins(0, 0, 0, 0);
    mark->setSpacing(4);
    mark->addWidget(new ChecklistSymbol("checkmark", 12, QSize(12, 12), allowed_), 0, Qt::AlignVCenter);
    mark->addWidget(pageLabel("Allowed", Fonts::system(12), Palette::t2, allowed_), 0, Qt::AlignVCenter);
    row->addWidget(allowed_, 0, Qt::AlignVCenter);

    button_ = new GlassTextButton(this);
    button_->setObjectName("checklist-action");
    QObject::connect(button_, &QAbstractButton::clicked, this, [this] {
        if (openSettings_) {
            openSettings_();
        }
    });
    row->addWidget(button_, 0, Qt::AlignVCenter);
    setGranted(granted, actionLabel);
}

void ChecklistRow::setGranted(bool granted, const QString& actionLabel) {
    granted_ = granted;
    allowed_->setVisible(granted);
    button_->setVisible(!granted && !actionLabel.isEmpty());
    button_->setText(actionLabel);
    button_->setAccessibleName(actionLabel);
    button_->updateGeometry();
}

void ChecklistRow::setTexts(const QString& label, const QString& reason) {
    if (label_->text() == label && reason_->text() == reason) {
        return;
    }
    label_->setText(label);
    reason_->setText(reason);
    // The page around it lays out again for the row's new height.
    for (QWidget* widget = this; widget != nullptr; widget = widget->parentWidget()) {
        if (widget->layout() != nullptr) {
            widget->layout()->invalidate();
        }
    }
}

} // namespace tamsel::app
