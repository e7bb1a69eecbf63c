/*
 * Adds accessibility information to widgets by storing marks as dynamic properties on them. Each
 * public call sets a mark first and then calls adopt(), which installs the factory once and
 * discards an interface of another kind that Qt had already made. When Qt next asks,
 * markedFactory() sees the mark and returns a MarkedAccessible. That object keeps no copy of the
 * marks but reads the properties at each query, so later changes need no new interface.
 */
#include "TamselVoice/Views/Design/Accessibility.h"

#include <utility>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QFocusFrame>
#include <QLabel>
#include <QMenu>
#include <QWidget>

namespace tamsel::app {
namespace {

// This mark has three states: unset means the widget is not selectable at all, while false and
// true are the two states of a selectable row. The hidden and heading marks are plain flags.
constexpr const char* selectedMark = "tamselAccessibleSelected";
constexpr const char* hiddenMark = "tamselAccessibleHidden";
constexpr const char* headingMark = "tamselAccessibleHeading";
constexpr const char* actionMark = "tamselAccessibleAction";

// A widget may carry ordinary QActions too, such as shortcuts; the property tells apart those
// added through addAction().
QList<QAction*> markedActions(const QWidget* widget) {
    QList<QAction*> actions;
    for (QAction* action : widget->actions()) {
        if (action->property(actionMark).toBool()) {
            actions.append(action);
        }
    }
    return actions;
}

bool marked(const QWidget* widget) {
    // Tested with isValid() rather than by value, so an unselected row counts as marked as well.
    return widget->property(selectedMark).isValid() || widget->property(hiddenMark).toBool() ||
           widget->property(headingMark).toBool() || !markedActions(widget).isEmpty();
}

bool hiddenWidget(const QObject* object) {
    return object != nullptr && object->property(hiddenMark).toBool();
}

// Qt's interface of a plain widget, of a label (its text as the name) or of a button (its title as the
// name, press and toggle), with our marks added: the selected state, named actions, the heading role,
// and hidden parts left out of the children.
class MarkedAccessible : public QAccessibleWidget {
public:
    explicit MarkedAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    // Read at each query, so a mark made after the interface still counts.
    QAccessible::Role role() const override { return roleOf(widget()); }

    QString text(QAccessible::Text kind) const override {
        QString text = QAccessibleWidget::text(kind);
        // A name set explicitly on the widget wins; the visible text is just the fallback. The
        // mnemonic sign is dropped, so "&Save" is read as "Save".
        if (kind == QAccessible::Name && text.isEmpty()) {
            if (const QAbstractButton* shown = button()) {
                text = shown->text();
                text.remove(QLatin1Char('&'));
            } else if (const auto* label = qobject_cast<const QLabel*>(widget())) {
                text = label->text();
            }
        }
        return text;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (const QAbstractButton* shown = button()) {
            state.checkable = shown->isCheckable();
            state.checked = shown->isChecked();
            state.pressed = shown->isDown();
        }
        const QVariant selected = widget()->property(selectedMark);
        // Without the mark neither flag is set here, so an ordinary widget is not announced as an
        // unselected row.
        if (selected.isValid()) {
            state.selectable = true;
            state.selected = selected.toBool();
        }
        if (hiddenWidget(widget())) {
            state.invisible = true;
        }
        return state;
    }

    int childCount() const override { return int(shownChildren().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> children = shownChildren();
        // An index outside the list gives null. The list is built anew for each call, so an index
        // holds only until the children or their marks change.
        return index >= 0 && index < children.size() ? children.at(index) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        // The cast is needed because the list holds non-const pointers; the child is merely
        // compared. A hidden or foreign child gives -1.
        return int(shownChildren().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // A disabled button offers neither press nor toggle, matching the check in doAction().
        if (const QAbstractButton* shown = button(); shown != nullptr && shown->isEnabled()) {
            names << (shown->isCheckable() ? toggleAction() : pressAction());
        }
        for (const QAction* action : markedActions(widget())) {
            names << action->text();
        }
        return names;
    }

    // Marked actions are tried first, so one that bears the name of the press action replaces the
    // click. If two share a name, the one added first runs.
    void doAction(const QString& name) override {
        for (QAction* action : markedActions(widget())) {
            if (action->text() == name) {
                action->trigger();
                return;
            }
        }
        if (QAbstractButton* shown = button(); shown != nullptr && shown->isEnabled()) {
            // Either name is accepted whether or not the button is checkable. click() takes the
            // button's normal route, so its clicked signal fires and a checkable one toggles.
            if (name == pressAction() || name == toggleAction()) {
                shown->click();
                return;
            }
        }
        QAccessibleWidget::doAction(name);
    }

private:
    static QAccessible::Role roleOf(const QWidget* widget) {
        // Checked first because a heading is usually a QLabel, which would otherwise be reported
        // as static text.
        if (widget->property(headingMark).toBool()) {
            return QAccessible::Heading;
        }
        if (qobject_cast<const QAbstractButton*>(widget) != nullptr) {
            return QAccessible::Button;
        }
        if (qobject_cast<const QLabel*>(widget) != nullptr) {
            return QAccessible::StaticText;
        }
        return QAccessible::Client;
    }

    QAbstractButton* button() const { return qobject_cast<QAbstractButton*>(widget()); }

    // The child widgets Qt would list, less the hidden ones: one pass over the children.
    QList<QAccessibleInterface*> shownChildren() const {
        QList<QAccessibleInterface*> children;
        // An empty list here cuts off the whole subtree, so the parts inside a hidden widget need
        // no marks of their own.
        if (hiddenWidget(widget())) {
            return children;
        }
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child == nullptr || child->isWindow() || hiddenWidget(child) ||
                qobject_cast<QMenu*>(child) != nullptr || qobject_cast<QFocusFrame*>(child) != nullptr ||
                child->objectName() == QLatin1String("qt_rubberband") ||
                child->objectName() == QLatin1String("qt_spinbox_lineedit")) {
                continue;
            }
            if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(child)) {
                children.append(accessible);
            }
        }
        return children;
    }
};

// Asked before Qt's own factory (the later one installed wins): plain widgets of ours always get our
// interface, so that hidden children drop out of their lists; any other widget once it is marked.
QAccessibleInterface* markedFactory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    // Qt asks with each class name up the inheritance chain. A subclass that no factory recognises
    // therefore arrives here as "QWidget" and gets this interface, whereas a marked widget is
    // taken at the first name asked. An unmarked window is left to Qt.
    if ((className == QLatin1String("QWidget") && !widget->isWindow()) || marked(widget)) {
        return new MarkedAccessible(widget);
    }
    return nullptr;
}

// Installs the factory on first use (after the application's own) and drops an interface made for the
// widget before it was marked, so the next query makes ours.
void adopt(QWidget* widget) {
    static const bool installed = [] {
        QAccessible::installFactory(&markedFactory);
        return true;
    }();
    (void)installed;
    QAccessibleInterface* current = QAccessible::queryAccessibleInterface(widget);
    // An interface that is already ours is kept: it reads the marks afresh, and deleting it would
    // also discard the id by which Qt knows it.
    if (current != nullptr && dynamic_cast<MarkedAccessible*>(current) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
    }
}

} // namespace

void Accessibility::addAction(QWidget* widget, const QString& name, std::function<void()> perform) {
    // The widget owns the action and is the context of the connection, so both end with it. An
    // empty function is accepted and does nothing.
    auto* action = new QAction(name, widget);
    action->setProperty(actionMark, true);
    QObject::connect(action, &QAction::triggered, widget, [perform = std::move(perform)] {
        if (perform) {
            perform();
        }
    });
    widget->addAction(action);
    // Comes after the action is added, because the factory looks for marks on the widget at that
    // moment.
    adopt(widget);
}

void Accessibility::setSelected(QWidget* widget, bool selected) {
    const QVariant before = widget->property(selectedMark);
    widget->setProperty(selectedMark, selected);
    adopt(widget);
    // A change is announced only between two known values: unset to false sends nothing, false to
    // true sends an event, true to true sends nothing. The old value must therefore be read before
    // the property is written.
    if (before.isValid() && before.toBool() != selected && QAccessible::isActive()) {
        QAccessible::State changed;
        // In the event this flag says which state changed, not its new value; listeners get that
        // from state().
        changed.selected = true;
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void Accessibility::setHeading(QWidget* widget) {
    widget->setProperty(headingMark, true);
    adopt(widget);
}

void Accessibility::hide(QWidget* widget) {
    // Parents need no notice of their own: their child lists check this property on each query.
    widget->setProperty(hiddenMark, true);
    adopt(widget);
}

} // namespace tamsel::app
