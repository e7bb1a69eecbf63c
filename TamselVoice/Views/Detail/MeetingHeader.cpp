/*
 * Shows a meeting's facts, title, tabs and notices, and lets the title be edited in place. The
 * constructor makes the lasting widgets; render may run again and again, and replaces the meta
 * line and the tabs only when what they depend on has changed. The title is a label and a field at
 * the same place in the column, shown in turn, while the draft and the editing state live in the
 * model's title(). Return arrives by the field's signal; clicks, Escape and loss of focus come
 * through eventFilter.
 */
#include "TamselVoice/Views/Detail/MeetingHeader.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "TamselVoice/State/Detail/MeetingPageModel.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Blocks/MetaLine.h"
#include "TamselVoice/Views/Blocks/PageTabs.h"
#include "TamselVoice/Views/Blocks/PageTitle.h"
#include "TamselVoice/Views/Design/AppIcons.h"
#include "TamselVoice/Views/Notes/MeetingLifecycleGroup.h"
#include "TamselVoice/Views/Pages/PageText.h"

namespace tamsel::app {

// The meta line, the tabs and the lifecycle group are not made here, so they appear only after the
// first render.
MeetingHeader::MeetingHeader(AppState& state, MeetingPageModel& model, QWidget* parent)
    : QWidget(parent), state_(state), model_(model) {
    setObjectName("meeting-header");
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    const Meeting& meeting = model_.meeting();

    title_ = new PageTitle(QString::fromStdString(meeting.title), meeting.startedAt, this);
    title_->setObjectName("meeting-title");
    title_->setCursor(Qt::IBeamCursor);
    title_->installEventFilter(this);
    field_ = new QLineEdit(this);
    field_->setObjectName("meeting-title-field");
    field_->setPlaceholderText("Title");
    field_->setFrame(false);
    PageTitle::styleField(field_, meeting.startedAt);
    field_->installEventFilter(this);
    field_->hide();
    // textEdited fires for the user's typing but not for setText, so filling the field in
    // showEditing does not write the draft back.
    QObject::connect(field_, &QLineEdit::textEdited, this,
                     [this](const QString& text) { model_.title().setDraft(text.toStdString()); });
    QObject::connect(field_, &QLineEdit::returnPressed, this, [this] { commitTitle(); });
    column_->addWidget(title_);
    column_->addWidget(field_);

    column_->addSpacing(20);
    // Holds the tabs' place in the column, so render can swap them inside the row; the stretch
    // keeps them at the leading edge.
    tabsRow_ = new QWidget(this);
    auto* tabsLayout = new QHBoxLayout(tabsRow_);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    tabsLayout->addStretch(1);
    column_->addWidget(tabsRow_);

    captureError_ = pageLabel(QString(), Fonts::system(12.5), Palette::t2, this);
    captureError_->setObjectName("meeting-capture-error");
    captureError_->setWordWrap(true);
    captureError_->setContentsMargins(0, 22, 0, 0);
    column_->addWidget(captureError_);
    speakerLabels_ = pageLabel(QString(), Fonts::system(12.5), Palette::t2, this);
    speakerLabels_->setObjectName("meeting-speaker-labels");
    speakerLabels_->setWordWrap(true);
    speakerLabels_->setContentsMargins(0, 22, 0, 0);
    speakerLabels_->hide();
    column_->addWidget(speakerLabels_);
    speakerLabelsRetry_ = new QPushButton("Try again", this);
    speakerLabelsRetry_->setObjectName("meeting-speaker-labels-retry");
    speakerLabelsRetry_->setFlat(true);
    speakerLabelsRetry_->setCursor(Qt::PointingHandCursor);
    speakerLabelsRetry_->setFont(Fonts::system(12.5));
    speakerLabelsRetry_->setStyleSheet(
        "QPushButton { border: none; padding: 4px 0 0 0; color: palette(link); text-align: left; }");
    speakerLabelsRetry_->hide();
    QObject::connect(speakerLabelsRetry_, &QPushButton::clicked, this,
                     [this] { model_.retrySpeakerLabels(); });
    column_->addWidget(speakerLabelsRetry_, 0, Qt::AlignLeft);
    // A widget and not a fixed spacing, because render changes its height. It is the last item
    // made here, so the group added later lands below it.
    groupSpace_ = new QWidget(this);
    column_->addWidget(groupSpace_);
}

void MeetingHeader::render(const std::string& when, bool showsLifecycle) {
    const Meeting& meeting = model_.meeting();
    const bool live = model_.live();

    // The meta line is rebuilt only when what it shows changed.
    std::string key = meeting.source + '\n' + when;
    for (const std::string& name : meeting.attendees) {
        key += '\n' + name;
    }
    if (!meta_ || key != metaKey_) {
        delete meta_;
        metaKey_ = std::move(key);
        std::optional<std::string> name;
        // An empty source gives no name at all, not an empty one.
        if (!meeting.source.empty()) {
            name = meeting.source;
        }
        meta_ = new MetaLine(meeting.startedAt, name, {when}, meeting.attendees,
                             makeMeetingSourceIcon(meeting.source), this);
        meta_->setObjectName("meeting-meta");
        // Index 0 puts each new meta line back above the title.
        column_->insertWidget(0, meta_);
    }

    // Sets the label even while it is hidden for editing; the field and the draft are left alone,
    // so a render does not disturb typing.
    title_->setText(QString::fromStdString(meeting.title));
    // Also brings the label back when editing ended in the model and not through this widget.
    if (!model_.title().editing()) {
        field_->hide();
        title_->show();
    }

    // The tabs are built for one value of live, so a change of it means a new set.
    if (tabsLive_ != live) {
        tabsLive_ = live;
        delete tabs_;
        tabs_ = new PageTabs(state_, live, tabsRow_);
        tabs_->setObjectName("meeting-tabs");
        tabs_->setAccessibleName("meeting-tabs");
        // The cast holds because the constructor gave tabsRow_ a QHBoxLayout; index 0 is ahead of
        // the stretch.
        static_cast<QHBoxLayout*>(tabsRow_->layout())->insertWidget(0, tabs_);
    }

    captureError_->setVisible(meeting.captureError.has_value());
    if (meeting.captureError) {
        captureError_->setText(QString::fromStdString("Some audio is missing. " + *meeting.captureError));
    }
    const std::optional<std::string> speakerLabels = model_.speakerLabelsNotice();
    speakerLabels_->setVisible(speakerLabels.has_value());
    speakerLabels_->setText(QString::fromStdString(speakerLabels.value_or(std::string())));
    speakerLabelsRetry_->setVisible(model_.offersSpeakerLabelsRetry());

    // Made when first needed and then kept: later runs pass it the new meeting and notes, and hide
    // it when it is not wanted. Until it has been needed once, neither branch runs.
    if (showsLifecycle && !group_) {
        group_ = new MeetingLifecycleGroup(
            state_, meeting, model_.whole().notes, false, {},
            [this](MeetingLifecycle::Action action) { model_.perform(action); }, this);
        group_->setObjectName("meeting-lifecycle");
        column_->addWidget(group_);
    } else if (group_) {
        group_->setMeeting(meeting, model_.whole().notes);
    }
    if (group_) {
        group_->setVisible(showsLifecycle);
    }
    // The gap is 22 above the group, 16 when the capture error is shown, and 0 without the group,
    // so no empty band is left.
    groupSpace_->setFixedHeight(showsLifecycle ? (meeting.captureError ? 16 : 22) : 0);
}

void MeetingHeader::beginRenaming() {
    // Must come before showEditing, which fills the field from the draft that this starts.
    model_.title().begin(model_.meeting().title);
    showEditing();
}

void MeetingHeader::showEditing() {
    field_->setText(QString::fromStdString(model_.title().draft()));
    title_->hide();
    field_->show();
    field_->setFocus(Qt::OtherFocusReason);
    // With the whole title selected, the first key typed replaces it.
    field_->selectAll();
}

void MeetingHeader::commitTitle() {
    // Committed before the field is hidden: hiding a focused field sends it FocusOut, and
    // eventFilter then calls the model's commit a second time from within this method.
    model_.commitTitle();
    field_->hide();
    title_->show();
}

bool MeetingHeader::eventFilter(QObject* watched, QEvent* event) {
    // The button is not checked, so a press of any mouse button starts the edit. Returning true
    // keeps the press from the label itself.
    if (watched == title_ && event->type() == QEvent::MouseButtonPress) {
        beginRenaming();
        return true;
    }
    if (watched == field_) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // The cancel must come before the hide. Hiding takes the focus away, and the FocusOut
            // branch would otherwise find editing still on and commit the draft that Escape is
            // meant to drop.
            model_.title().cancel();
            field_->hide();
            title_->show();
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            // After Return or Escape this finds editing over and does nothing.
            model_.commitTitle();
            // If the model still counts as editing after the commit, the field stays open with its
            // text.
            if (!model_.title().editing()) {
                field_->hide();
                title_->show();
            }
        }
    }
    // FocusOut is passed on and not swallowed, so the field still does its own handling of the
    // lost focus.
    return QWidget::eventFilter(watched, event);
}

} // namespace tamsel::app
