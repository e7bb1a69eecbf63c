#pragma once

#include <functional>

#include <QWidget>

namespace tamsel::app {

// An invisible, zero-size focus holder placed behind a list: it turns Up and Down, Return or Enter,
// Backspace and Delete, Escape and Ctrl+C into the list's handlers and hands every other key to its
// parent. Once shown it claims focus on the next turn of the event loop (or when its window is next
// activated), unless the user is typing in a field with text or in a multi-line editor; when its
// window is activated again it takes focus back only from the window itself or another catcher.
class KeyCatcher : public QWidget {
public:
    enum class Direction { up, down };
    struct Handlers {
        bool isEnabled = true;
        std::function<void(Direction)> move;
        std::function<void()> open;
        std::function<void()> remove;
        std::function<void()> cancel;
        // True when it handled the copy.
        std::function<bool()> copy;
    };

    explicit KeyCatcher(Handlers handlers, QWidget* parent = nullptr);
    ~KeyCatcher() override;

    // A click in a row of a list: the catcher of that list (the nearest one among the siblings of
    // `clicked` or of its ancestors) takes the focus, whatever held it, so the list's keys reach the list.
    static void claimForClickIn(QWidget* clicked);

    // Replaces the handlers whole; claims no focus.
    void setHandlers(Handlers handlers);
    const Handlers& handlers() const { return handlers_; }
    bool mountClaimPending() const { return mountClaimPending_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Into or out of a window (a new parent), or shown there: the claim is owed again.
    void moved(bool shown);
    void claimOnMount();
    void claimOnRekey();

    Handlers handlers_;
    bool mountClaimPending_ = false;
    QWidget* watchedWindow_ = nullptr;
};

} // namespace tamsel::app
