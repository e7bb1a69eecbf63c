#pragma once

#include <optional>
#include <string>

#include <QWidget>

class QLabel;
class QPushButton;
class QLineEdit;
class QVBoxLayout;

namespace tamsel::app {

class AppState;
class MeetingLifecycleGroup;
class MeetingPageModel;
class MetaLine;
class PageTabs;
class PageTitle;

// The block above every tab of the meeting page: the meta line, the title (renamed in place: a click
// starts, Return or the loss of focus commits, Escape discards), the tabs, the line about missing audio
// and the status group. It works on the page's model; `render` brings it up to date. Main thread.
class MeetingHeader : public QWidget {
public:
    MeetingHeader(AppState& state, MeetingPageModel& model, QWidget* parent = nullptr);

    // `when` as the page computed it; `showsLifecycle` whether the status group shows.
    void render(const std::string& when, bool showsLifecycle);
    // A click on the title or the menu's "Rename".
    void beginRenaming();

    PageTitle* title() const { return title_; }
    QLineEdit* titleField() const { return field_; }
    MetaLine* metaLine() const { return meta_; }
    PageTabs* tabs() const { return tabs_; }
    QLabel* captureErrorLabel() const { return captureError_; }
    MeetingLifecycleGroup* lifecycleGroup() const { return group_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showEditing();
    void commitTitle();

    AppState& state_;
    MeetingPageModel& model_;
    QVBoxLayout* column_;
    MetaLine* meta_ = nullptr;
    std::string metaKey_;
    PageTitle* title_;
    QLineEdit* field_;
    QWidget* tabsRow_;
    PageTabs* tabs_ = nullptr;
    std::optional<bool> tabsLive_;
    QLabel* captureError_;
    // Why a meeting past its recording has no speaker labels yet, or none.
    QLabel* speakerLabels_;
    // "Try again" under a notice that says the labels are unavailable.
    QPushButton* speakerLabelsRetry_;
    QWidget* groupSpace_;
    MeetingLifecycleGroup* group_ = nullptr;
};

} // namespace tamsel::app
