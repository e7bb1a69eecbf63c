/*
 * Keeps a render function in step with the state it reads by running it under observation tracking
 * and, on a change, queueing another call of itself. Each round tracks afresh, so fields read only
 * in some branches are followed according to the latest run.
 */
#include "TamselVoice/Views/Design/ObservedRender.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include "TamselVoice/State/Observation.h"

namespace tamsel::app {

void observeState(QObject* owner, std::function<void()> render) {
    QPointer<QObject> guard(owner);
    withObservationTracking([&render] { render(); },
                            [guard, render] {
                                // Checked here and again on delivery, as the owner may die between
                                // the two; a null owner gets the first render only.
                                if (!guard) {
                                    return;
                                }
                                // Told in the middle of the change: render once it is complete.
                                QMetaObject::invokeMethod(
                                    guard.data(),
                                    [guard, render] {
                                        if (guard) {
                                            observeState(guard.data(), render);
                                        }
                                    },
                                    Qt::QueuedConnection);
                            });
}

} // namespace tamsel::app
