/*
 * Builds the about page once, then only updates its changing parts. buildContent() creates the
 * widgets and stores pointers to those that refresh() or the accessors need; the constructor hands
 * the finished column to the DaylightScroll and then registers the observer that runs refresh().
 * Colours are passed on as theme colours or resolved while painting, so no widget holds one fixed
 * at build time. The optional parts, the update button with its label and the licenses button,
 * leave their pointers null when they are not built.
 */
#include "TamselVoice/Views/MainWindow/AboutPage.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "Platform/Foundation/Bundle.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/MainWindow/AboutFacts.h"
#include "TamselVoice/State/ProblemReport.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Theme/ThemeInk.h"
#include "TamselVoice/Views/Design/DaylightHeading.h"
#include "TamselVoice/Views/Design/DaylightScroll.h"
#include "TamselVoice/Views/Design/Glass.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/Design/TeachingEmpty.h"

namespace tamsel::app {
namespace {

// A plain button on a glass capsule, 26 high, its semibold 12.5-point label in t2 with 11 at the sides.
class AboutCapsule : public QPushButton {
public:
    AboutCapsule(const QString& title, QWidget* parent) : QPushButton(title, parent) {
        setFont(Fonts::system(12.5, QFont::DemiBold));
        setFixedHeight(26);
        setCursor(Qt::PointingHandCursor);
    }
    // The width follows the label: text 100 pixels wide gives a capsule of 122, 11 on either side.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 22, 26}; }

protected:
    // Replaces the push button's own drawing entirely, so the style adds no frame or background.
    // The appearance is looked up at every paint, which lets a repaint pick up a new theme.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const Appearance appearance = ThemeEnvironment::appearance(this);
        QPainterPath shape;
        // A radius of half the height, 13 at 26 high, turns both ends into half circles.
        shape.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        paintGlass(painter, shape, appearance);
        painter.setPen(Palette::t2.resolve(appearance));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// A system symbol 15 points high in t2.
class AboutSymbol : public QWidget {
public:
    AboutSymbol(QString name, QWidget* parent) : QWidget(parent), name_(std::move(name)) {
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The 15-point square sits in the middle of the 18-point widget, with 1.5 left on each
        // side.
        Symbols::draw(painter, name_, QRectF(1.5, 1.5, 15, 15),
                      Palette::t2.resolve(ThemeEnvironment::appearance(this)));
    }

private:
    QString name_;
};

QLabel* aboutLabel(const std::string& text, const QFont& font, const ThemeColor& color, QWidget* parent) {
    // The page is built before it sits in a window, and the appearance can change while it shows.
    auto* label = new QLabel(QString::fromStdString(text), parent);
    // By default QLabel guesses the format and would render text that looks like markup; plain
    // text shows every character as it stands.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    ThemeInk::set(label, color);
    return label;
}

// Stacks a header line, a rule, and then each row followed by its own rule, so the list is also
// closed by one. The stretch in the header and in each row pushes the note or detail to the right
// edge.
QWidget* aboutGroup(const AboutFacts::Group& group, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    header->addWidget(new AboutSymbol(QString::fromStdString(group.symbol), box), 0, Qt::AlignBaseline);
    header->addWidget(
        aboutLabel(group.title, Fonts::system(21, QFont::Normal, Fonts::Design::serif), Palette::t1, box), 0,
        Qt::AlignBaseline);
    header->addStretch(1);
    header->addWidget(
        aboutLabel(group.note, Fonts::system(11, QFont::Normal, Fonts::Design::monospaced), Palette::t2, box),
        0, Qt::AlignBaseline);
    column->addLayout(header);
    column->addSpacing(10);
    column->addWidget(new DaylightRule(box));
    for (const AboutFacts::Row& row : group.rows) {
        auto* line = new QHBoxLayout();
        line->setContentsMargins(0, 12, 0, 12);
        line->addWidget(aboutLabel(row.job, Fonts::system(15, QFont::Medium), Palette::t1, box), 0,
                        Qt::AlignBaseline);
        // The stretch can shrink to nothing, so this fixed 16 is what keeps job and detail apart
        // in a narrow window.
        line->addSpacing(16);
        line->addStretch(1);
        QLabel* detail = aboutLabel(row.detail, Fonts::system(12.5, QFont::Normal, Fonts::Design::monospaced),
                                    Palette::t3, box);
        detail->setAlignment(Qt::AlignRight);
        line->addWidget(detail, 0, Qt::AlignBaseline);
        column->addLayout(line);
        column->addWidget(new DaylightRule(box));
    }
    return box;
}

} // namespace

AboutPage::AboutPage(AppState& state, std::function<void()> checkForUpdates,
                     std::function<std::optional<platform::Date>()> lastUpdateCheck, QWidget* parent)
    : QWidget(parent), state_(state), checkForUpdatesAction_(std::move(checkForUpdates)),
      lastUpdateCheck_(std::move(lastUpdateCheck)) {
    setObjectName("about-page");
    // buildContent() runs while this argument list is evaluated, so heading_ and speechNote_ are
    // set before the observer below can call refresh(), which uses them and scroll_ without a null
    // check.
    scroll_ = new DaylightScroll(SidebarSection::about, platform::Date::now(), 250, 52, 0, 90, 70,
                                 buildContent(), this);
    observeState(this, [this] {
        // The value is not used; the read ties the observer to the minute tick. refresh() reads
        // state_.speech inside the same closure, which ties it to the recognizer too.
        state_.minute.get();
        refresh();
    });
}

QWidget* AboutPage::buildContent() {
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    heading_ = new DaylightHeading("Tamsel Voice", QString::fromStdString(AboutFacts::mainVersion()),
                                   platform::Date::now(), content);
    column->addWidget(heading_);

    auto* body = new QWidget(content);
    body->setMaximumWidth(720);
    auto* items = new QVBoxLayout(body);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    // An empty closure means there is no updater: neither the button nor, further down, the
    // last-checked label is made, and refresh() tests lastChecked_ for that reason.
    if (checkForUpdatesAction_) {
        checkForUpdates_ = new AboutCapsule("Check for Updates", body);
        connect(checkForUpdates_, &QPushButton::clicked, this, [this] { checkForUpdatesAction_(); });
        buttons->addWidget(checkForUpdates_);
    }
    report_ = new AboutCapsule("Report a Problem", body);
    // The closure uses state_ by reference, so the state must outlive the page. With the page as
    // context object, the connection ends when the page is destroyed.
    connect(report_, &QPushButton::clicked, this, [this] { ProblemReport::send(state_, true); });
    buttons->addWidget(report_);
    if (checkForUpdatesAction_) {
        buttons->addSpacing(6);
        lastChecked_ = aboutLabel({}, Fonts::system(12.5), Palette::t2, body);
        buttons->addWidget(lastChecked_);
    }
    buttons->addStretch(1);
    items->addLayout(buttons);
    for (const AboutFacts::Group& group : AboutFacts::groups()) {
        items->addSpacing(40);
        items->addWidget(aboutGroup(group, body));
        // True only in the first pass, since the pointer is set here. The order of groups()
        // therefore decides where the note goes, and the list must hold at least one group because
        // refresh() relies on the label.
        if (!speechNote_) {
            // The first group is the one whose first row is speech recognition.
            speechNote_ = aboutLabel({}, Fonts::system(12.5), Palette::t2, body);
            speechNote_->setObjectName("about-speech-recognition-note");
            speechNote_->setWordWrap(true);
            speechNote_->setContentsMargins(0, 10, 0, 0);
            // Starts hidden, so the empty label takes no room in the layout until refresh() has a
            // note for it.
            speechNote_->hide();
            items->addWidget(speechNote_);
        }
    }
    items->addSpacing(44);
    QLabel* credits = aboutLabel(AboutFacts::credits(), Fonts::system(13), Palette::t2, body);
    credits->setWordWrap(true);
    items->addWidget(credits);
    items->addSpacing(8);
    QLabel* modelCredits = aboutLabel(AboutFacts::modelCredits(), Fonts::system(13), Palette::t2, body);
    modelCredits->setWordWrap(true);
    items->addWidget(modelCredits);
    items->addSpacing(12);
    if (auto acknowledgements = AboutFacts::acknowledgements(platform::Bundle::main().directory())) {
        licenses_ = new QPushButton("Licenses", body);
        licenses_->setFlat(true);
        licenses_->setCursor(Qt::PointingHandCursor);
        licenses_->setStyleSheet("QPushButton { border: none; color: palette(link); text-align: left; }");
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(acknowledgements->string()));
        // The URL is captured by value because the local variable is gone by the time of a click.
        connect(licenses_, &QPushButton::clicked, this, [url] { QDesktopServices::openUrl(url); });
        items->addWidget(licenses_, 0, Qt::AlignLeft);
    }
    column->addWidget(body);
    column->addStretch(1);
    return content;
}

// Brings everything that depends on time or on the recognizer up to date. The time is read once,
// so the scroll area, the heading and the last-checked text all work from the same moment.
void AboutPage::refresh() {
    const std::optional<std::string> speechNote = AboutFacts::speechRecognitionNote(state_.speech.get());
    speechNote_->setVisible(speechNote.has_value());
    speechNote_->setText(QString::fromStdString(speechNote.value_or(std::string())));
    const platform::Date now = platform::Date::now();
    scroll_->setDate(now);
    heading_->setDate(now);
    if (lastChecked_ != nullptr) {
        // Without a closure, or with no check recorded, the label is hidden and keeps its former
        // text unseen.
        const std::optional<platform::Date> check = lastUpdateCheck_ ? lastUpdateCheck_() : std::nullopt;
        lastChecked_->setVisible(check.has_value());
        if (check) {
            lastChecked_->setText(QString::fromStdString(AboutFacts::lastChecked(*check, now)));
        }
    }
}

void AboutPage::resizeEvent(QResizeEvent*) {
    // The page has no layout of its own, so the scroll area is stretched over it by hand at each
    // resize.
    scroll_->setGeometry(rect());
}

} // namespace tamsel::app
