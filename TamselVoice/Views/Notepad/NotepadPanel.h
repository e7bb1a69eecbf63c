#pragma once

#include <functional>

#include <QWidget>

namespace platform {
class UserDefaults;
}

namespace tamsel::app {

// The notepad's top-level window: "Meeting notes", at the normal level, shown without taking the focus,
// without minimize and maximize, 360–560 wide and 420–1240 high, on every workspace. Its frame is saved
// on every move and resize once the first frame is set. The close button is refused and reported.
class NotepadPanel : public QWidget {
public:
    NotepadPanel(platform::UserDefaults& defaults, std::function<void()> onClose);

    // The saved frame, else the first frame on the primary screen.
    void placeInitially();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void saveFrame();

    platform::UserDefaults& defaults_;
    std::function<void()> onClose_;
    bool placed_ = false;
};

} // namespace tamsel::app
