/*
 * Builds one journal row from its own copy of a dictation and keeps its controls in step with
 * hovering and highlighting. Hover events go through setHovered() to refreshControls(), which
 * swaps the length for the Copy button. Presses on the row arrive in event() and presses on its
 * children in eventFilter(); both end in highlight(), which writes the selection to the state and
 * leaves selected_ alone. The highlight, the toggle's title and the original's block are fixed at
 * construction, so a change to them takes a new row, which the page builds when it renders again.
 */
#include "TamselVoice/Views/Pages/DictationJournalRow.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "Core/Transcription/Transcript.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Text/DateFormatter.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Design/AppIdentity.h"
#include "TamselVoice/State/Pages/ListPagesModel.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Design/Accessibility.h"
#include "TamselVoice/Views/Design/AppIcons.h"
#include "TamselVoice/Views/Design/Glass.h"
#include "TamselVoice/Views/Design/KeyCatcher.h"
#include "TamselVoice/Views/Design/SpacedText.h"
#include "TamselVoice/Views/Design/TeachingEmpty.h"
#include "TamselVoice/Views/Pages/PageText.h"

namespace tamsel::app {
namespace {

QString journalShortTime(const platform::Date& date) {
    // Built once, on the first call, and shared by the rows; with the date style none, just the
    // time of day is written.
    static const platform::DateFormatter formatter(platform::DateFormatter::Style::none,
                                                   platform::DateFormatter::Style::shortStyle);
    return QString::fromStdString(formatter.string(date));
}

QPushButton* journalTextButton(const QString& title, const QFont& font, const ThemeColor& colour,
                               QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, colour.resolve(ThemeEnvironment::appearance(parent)));
    button->setPalette(palette);
    button->setStyleSheet("QPushButton { border: none; padding: 0; background: transparent; }");
    return button;
}

QLabel* journalText(const std::string& text, const ThemeColor& colour, QWidget* parent) {
    QLabel* label = pageLabel({}, Fonts::system(16), colour, parent);
    label->setTextFormat(Qt::RichText);
    // Rich text is used for the line spacing, so the dictation has to be escaped first: "a<b"
    // becomes "a&lt;b" and reads as spoken, where unescaped it could be taken for a tag.
    label->setText(spacedParagraph(QString::fromStdString(text).toHtmlEscaped(), 5));
    label->setWordWrap(true);
    // selectedText() depends on this flag. It also gives the label click focus, which the end of
    // the row's constructor takes away again.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMaximumWidth(720);
    return label;
}

} // namespace

void copyPlainText(const std::string& text) {
    platform::Pasteboard::installed()->write(
        {platform::PasteboardItem{{{platform::Pasteboard::plainTextType, text}}}});
}

// The dictation is copied, so the row doesn't depend on the state's list staying unchanged; the
// state is held by reference and must outlive the row. An empty `remove` is allowed and makes
// Delete do nothing.
DictationJournalRow::DictationJournalRow(const Dictation& dictation, AppState& state, bool selected,
                                         std::function<void()> remove, QWidget* parent)
    : QWidget(parent), dictation_(dictation), state_(state), selected_(selected), remove_(std::move(remove)) {
    setObjectName("dictation-row");
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QString::fromStdString(dictation_.text()));
    // Both always offered; without a distinct original the raw text is the dictation text itself.
    Accessibility::addAction(this, "Copy dictation", [this] { copyPlainText(dictation_.text()); });
    Accessibility::addAction(this, "Copy original", [this] { copyPlainText(dictation_.rawText); });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 18, 8, 18);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    outer->addLayout(row);

    QLabel* time =
        pageLabel(journalShortTime(dictation_.createdAt),
                  Fonts::system(12.5, QFont::Normal, Fonts::Design::monospaced), Palette::t2, this);
    // A fixed width starts the icon and the text at the same x in each row, however long the time
    // is.
    time->setFixedWidth(88);
    time->setContentsMargins(0, 2, 0, 0);
    row->addWidget(time, 0, Qt::AlignTop);
    row->addWidget(makeDictationTargetIcon(dictation_.targetBundleID, 18, this), 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(7);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    label_ = pageLabel(
        QString::fromStdString(DictationJournal::label(
            dictation_, [](const std::string& id) { return AppIdentity::shared().bundle(id).name; })),
        Fonts::system(12, QFont::Medium), Palette::t2, this);
    top->addWidget(label_);
    // toggle_ stays null without a distinct original, so code that uses it has to check first.
    if (DictationJournal::hasDistinctOriginal(dictation_)) {
        toggle_ = journalTextButton(originalShown() ? "Hide original" : "Show original",
                                    Fonts::system(12, QFont::DemiBold), Palette::t1, this);
        // Reads originalShown() at the click, not at construction, so the request is the opposite
        // of the state at that moment.
        connect(toggle_, &QAbstractButton::clicked, this,
                [this] { state_.showOriginal(!originalShown(), dictation_.id); });
        top->addWidget(toggle_);
    }
    top->addStretch(1);
    text->addLayout(top);
    text->addWidget(journalText(dictation_.text(), Palette::t1, this));
    if (DictationJournal::hasDistinctOriginal(dictation_) && originalShown()) {
        auto* original = new QVBoxLayout;
        original->setContentsMargins(0, 6, 0, 0);
        original->setSpacing(5);
        auto* heading = new QHBoxLayout;
        heading->setSpacing(10);
        heading->addWidget(pageLabel("Original", Fonts::system(12, QFont::Medium), Palette::t2, this));
        QPushButton* copyOriginal =
            journalTextButton("Copy", Fonts::system(12, QFont::DemiBold), Palette::t1, this);
        copyOriginal->setToolTip("Copy original");
        copyOriginal->setAccessibleName("Copy original");
        connect(copyOriginal, &QAbstractButton::clicked, this, [this] { copyPlainText(dictation_.rawText); });
        heading->addWidget(copyOriginal);
        heading->addStretch(1);
        original->addLayout(heading);
        original->addWidget(journalText(dictation_.rawText, Palette::t2, this));
        text->addLayout(original);
    }
    row->addLayout(text, 1);

    auto* trailing = new QWidget(this);
    // Copy and the length take turns in this slot. Its fixed size keeps the text beside it from
    // being laid out anew, with other line breaks, when the pointer enters the row.
    trailing->setFixedSize(80, 26);
    auto* trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->addStretch(1);
    copy_ = new CapsuleButton("Copy", false, trailing);
    copy_->setToolTip("Copy dictation");
    copy_->setFont(Fonts::system(12.5, QFont::DemiBold));
    connect(copy_, &QAbstractButton::clicked, this, [this] { copyPlainText(dictation_.text()); });
    trailingLayout->addWidget(copy_, 0, Qt::AlignTop);
    length_ = pageLabel(QString::fromStdString(Transcript::mmss(dictation_.durationMs)),
                        Fonts::system(11, QFont::Normal, Fonts::Design::monospaced), Palette::t2, trailing);
    trailingLayout->addWidget(length_, 0, Qt::AlignTop);
    row->addWidget(trailing, 0, Qt::AlignTop);

    // Belongs to no layout: event() places it on each resize.
    rule_ = new DaylightRule(this);
    rule_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The search is recursive and so reaches the widgets inside `trailing` too. It has to follow
    // the creation of the children, since one added later would get neither the filter nor the
    // changed focus policy.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
        // A click anywhere in the row gives the keyboard focus to the list (highlight), so Delete and the
        // list's other keys reach it; the buttons still take focus by Tab, and the text stays selectable.
        child->setFocusPolicy(static_cast<Qt::FocusPolicy>(child->focusPolicy() & ~Qt::ClickFocus));
    }
    // Sets the first visibility; until here both Copy and the length count as shown.
    refreshControls();
}

QString DictationJournalRow::selectedText() const {
    // Takes the first label with a selection, so a selection in the text and another in the
    // original are not joined.
    for (const QLabel* label : findChildren<QLabel*>()) {
        if (label->hasSelectedText()) {
            return label->selectedText();
        }
    }
    return {};
}

bool DictationJournalRow::originalShown() const {
    return state_.originalDictations.get().contains(dictation_.id);
}

// Repeats the conditions and titles of contextMenuEvent(), which doesn't call it, so the two have
// to be changed together. A distinct original that is shown gives Copy, Copy original, Hide
// original, Delete; no distinct original gives Copy, Delete.
QStringList DictationJournalRow::menuTitles() const {
    QStringList titles{"Copy"};
    if (DictationJournal::hasDistinctOriginal(dictation_)) {
        titles << "Copy original" << (originalShown() ? "Hide original" : "Show original");
    }
    titles << "Delete";
    return titles;
}

void DictationJournalRow::setHovered(bool hovered) {
    hovered_ = hovered;
    refreshControls();
    update();
}

void DictationJournalRow::refreshControls() {
    // A highlighted row keeps its Copy button after the pointer leaves.
    const bool active = hovered_ || selected_;
    copy_->setVisible(active);
    length_->setVisible(!active);
    if (toggle_ != nullptr) {
        toggle_->setVisible(
            DictationJournal::showsOriginalToggle(dictation_, hovered_, selected_, originalShown()));
    }
}

void DictationJournalRow::highlight() {
    // Sets the state's selection and not selected_; the row is drawn as highlighted once the page
    // has built it again with `selected` true.
    state_.listSelection.set(WindowSelection::dictation(dictation_.id));
    KeyCatcher::claimForClickIn(this);
}

// Enter and hover events may both come for one move of the pointer; setting the same value twice
// changes nothing. Each event still goes on to QWidget::event(), which calls the paint and context
// menu handlers. The button isn't checked, so a right press highlights the row as well.
bool DictationJournalRow::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::Enter:
        setHovered(true);
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        setHovered(false);
        break;
    case QEvent::MouseButtonPress:
        highlight();
        break;
    case QEvent::Resize:
        // The last pixel line of the row: at a height of 60 the rule lies at y = 59.
        rule_->setGeometry(0, height() - 1, width(), 1);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool DictationJournalRow::eventFilter(QObject*, QEvent* event) {
    // A click on a button or in the text highlights the row too, and still does its own work.
    if (event->type() == QEvent::MouseButtonPress) {
        highlight();
    }
    return false;
}

void DictationJournalRow::contextMenuEvent(QContextMenuEvent* event) {
    // Owned by the page: a re-rendering while the menu is open replaces the row.
    QMenu menu(parentWidget());
    // exec() below runs its own event loop, in which this row may be deleted. The actions
    // therefore capture copies and the state, not `this`, and no member is touched after exec().
    const Dictation dictation = dictation_;
    AppState& state = state_;
    menu.addAction("Copy", [dictation] { copyPlainText(dictation.text()); });
    if (DictationJournal::hasDistinctOriginal(dictation)) {
        menu.addAction("Copy original", [dictation] { copyPlainText(dictation.rawText); });
        // Captured when the menu opens, so the entry does what its title says even if the state
        // changes meanwhile.
        const bool shown = originalShown();
        menu.addAction(shown ? "Hide original" : "Show original",
                       [&state, shown, id = dictation.id] { state.showOriginal(!shown, id); });
    }
    QAction* remove = menu.addAction("Delete", [remove = remove_] {
        if (remove) {
            remove();
        }
    });
    remove->setProperty("destructive", true);
    menu.exec(event->globalPos());
}

void DictationJournalRow::paintEvent(QPaintEvent*) {
    // A row that is neither highlighted nor hovered paints no background, and what lies behind it
    // shows. When both hold, the highlight's colour wins.
    if (!selected_ && !hovered_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(
        background,
        (selected_ ? Palette::selected : Palette::glass).resolve(ThemeEnvironment::appearance(this)));
}

} // namespace tamsel::app
