/*
 * Turns user actions from the windows and menus into work on the store, the meeting coordinator
 * and the desktop, and brings the outcome back into the UI state. Store and calendar work goes
 * through await, which pairs a step with a continuation over the executor and the main queue,
 * while meeting work goes to the coordinator, which reports through callbacks. The windows and
 * services are pointers filled in during the launch, so the code tests them at the moment of use.
 * startTask and await both depend on lifetime_, the token whose release marks the delegate as
 * gone.
 */
#include "TamselVoice/App/AppDelegate.h"

#include <QDesktopServices>
#include <QUrl>

#include <cstdlib>
#include <exception>
#include <utility>

#include "Core/Cloud/Client/TamselAPI.h"
#include "Core/Dictation/Controller/DictationController.h"
#include "Core/Meetings/Calendar/CalendarFeed.h"
#include "Core/Meetings/Detection/MeetingDetector.h"
#include "Core/Meetings/MeetingRecorder.h"
#include "Core/Store/Store.h"
#include "Platform/Concurrency/WorkerPool.h"
#include "Platform/Desktop/DictationCommandEndpoint.h"
#include "Platform/Desktop/LogindSessionWatcher.h"
#include "Platform/Foundation/ErrorDescription.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Meetings/MeetingCoordinator.h"
#include "TamselVoice/State/Onboarding/OnboardingWindow.h"
#include "TamselVoice/Views/Indicator/Pill.h"
#include "TamselVoice/Views/MainWindow/MainWindow.h"
#include "TamselVoice/Views/Notepad/Notepad.h"
#include "TamselVoice/Views/Settings/SettingsWindow.h"
#include "TamselVoice/Views/StatusItem/StatusItem.h"

namespace tamsel::app {

using platform::log::pub;

const platform::URL& AppDelegate::apiBase() {
    // Parsed once, on the first call, and shared by reference afterwards, so a text that does not
    // parse ends the process at that first call.
    static const platform::URL base = [] {
        std::optional<platform::URL> url = platform::URL::fromString(apiBaseText);
        if (!url) {
            // A constant of the program: a broken one is a programming error.
            std::abort();
        }
        return *url;
    }();
    return base;
}

platform::Executor& AppDelegate::defaultExecutor() {
    return platform::WorkerPool::shared();
}

// The quit steps come from a callable because coordinator and mainWindow are still null while the
// constructor runs. Both are looked up when the callable runs, and stopMeeting stays unset if
// there is no coordinator then. The callable holds a plain pointer to this, which is sound because
// quit is itself a member.
AppDelegate::AppDelegate(AppState& appState, platform::MainQueue& queue, platform::Executor& executor,
                         platform::UserDefaults& defaults)
    : state(appState), quit([this] {
          QuitHandling::Steps steps;
          steps.flushNotes = [this](std::function<void(bool)> completion) {
              this->state.flushNotes(std::nullopt, std::move(completion));
          };
          if (coordinator) {
              steps.stopMeeting = [this](std::function<void(std::exception_ptr)> completion) {
                  coordinator->stopMeeting(std::move(completion));
              };
          }
          steps.showMainWindow = [this] {
              if (mainWindow) {
                  mainWindow->show();
              }
          };
          return steps;
      }),
      queue_(queue), executor_(executor), defaults_(defaults) {}

// Releasing lifetime_ comes first: it is the only strong reference, so the weak pointers held by
// queued startTask bodies expire at once and those bodies are skipped. The tasks are then
// cancelled before their handles are dropped, and only after this body do the windows and services
// go, in reverse order of declaration.
AppDelegate::~AppDelegate() {
    // The feeds and loops post to the state; they end before anything they touch.
    lifetime_.reset();
    for (const std::shared_ptr<platform::Task>& task : tasks_) {
        task->cancel();
    }
    tasks_.clear();
}

void AppDelegate::startTask(std::function<void()> body) {
    // The closure keeps a weak pointer, so a waiting body does not prolong the token's life.
    // Testing it once is enough because the queue's work and the delegate's destruction share the
    // main thread, so the delegate cannot go between the test and the call.
    queue_.async([alive = std::weak_ptr<int>(lifetime_), body = std::move(body)] {
        if (!alive.expired()) {
            body();
        }
    });
}

bool AppDelegate::applicationShouldHandleReopen() {
    // While the first run is visible the request counts as handled and the main window stays as it
    // is.
    if (onboarding && onboarding->isVisible()) {
        return true;
    }
    if (mainWindow) {
        mainWindow->show();
    }
    return true;
}

void AppDelegate::applicationShouldTerminate(std::function<void(bool terminate)> reply) {
    quit.requestTermination(std::move(reply));
}

// ---- Menu actions ----

bool AppDelegate::validateMenuItem(MenuItem item) const {
    // These two items are off while the settings are presented; agentsPage stays on. Settings that
    // have not been made yet count as not presented. showAbout and newMeeting test the same
    // condition again, since they can also be reached without this check.
    if (item == MenuItem::about || item == MenuItem::newMeeting) {
        return !settings || !settings->isPresented.get();
    }
    return true;
}

void AppDelegate::showAbout() {
    if (settings && settings->isPresented.get()) {
        return;
    }
    // The section is set before the window is shown, so that it comes up on the right page.
    state.applySection(SidebarSection::about);
    if (mainWindow) {
        mainWindow->show();
    }
}

void AppDelegate::newMeetingFromMenu() {
    startTask([this] { newMeeting(); });
}

void AppDelegate::openAgentsPage() {
    // The text is a string_view, so its length is passed along instead of relying on a terminator.
    // Strict parsing makes a malformed address invalid rather than repairing it, and then nothing
    // is opened.
    const QUrl url(QString::fromUtf8(agentsPageText.data(), static_cast<qsizetype>(agentsPageText.size())),
                   QUrl::StrictMode);
    if (url.isValid()) {
        QDesktopServices::openUrl(url);
    }
}

// ---- Window actions ----

void AppDelegate::deleteDictation(const platform::UUID& id, Completion completion) {
    if (!store) {
        return;
    }
    // The step captures its own shared pointer to the store and never touches the delegate, so the
    // store stays alive for as long as the step needs it. Its true is only a value for
    // Awaited<bool> to carry.
    await(
        [store = store, id] {
            store->deleteDictation(id);
            return true;
        },
        [this, id, completion = std::move(completion)](Awaited<bool>& result) {
            // A failure of the step surfaces in result.get(), so didDelete is reached only after
            // the store has deleted the entry. The completion runs in both cases and is not told
            // which one it was.
            try {
                result.get();
                state.didDelete(WindowSelection::dictation(id));
            } catch (const std::exception& error) {
                logger.error("dictation delete failed: {}", pub(error.what()));
            }
            if (completion) {
                completion();
            }
        });
}

void AppDelegate::deleteMeeting(const platform::UUID& id, Completion completion) {
    if (!coordinator) {
        return;
    }
    // The coordinator does the deletion and reports failure as an exception pointer, null on
    // success. A failure is logged here and the completion still runs.
    coordinator->deleteMeeting(id, [this, completion = std::move(completion)](std::exception_ptr error) {
        if (error) {
            logger.error("meeting delete failed: {}", pub(platform::errorDescription(error)));
        }
        if (completion) {
            completion();
        }
    });
}

void AppDelegate::renameMeeting(const platform::UUID& id, const std::string& title, Completion completion) {
    if (!store) {
        return;
    }
    // The store is written first and the UI state follows only on success, so a failed rename
    // leaves the shown title alone.
    await(
        [store = store, id, title] {
            store->renameMeeting(id, title);
            return true;
        },
        [this, id, title, completion = std::move(completion)](Awaited<bool>& result) mutable {
            try {
                result.get();
            } catch (const std::exception& error) {
                logger.error("meeting rename failed: {}", pub(error.what()));
                if (completion) {
                    completion();
                }
                return;
            }
            // Works on a copy of the active meeting and hands it back through applyActiveMeeting.
            // The id test matters because the renamed meeting need not be the active one.
            if (std::optional<ActiveMeeting> active = state.activeMeeting.get(); active && active->id == id) {
                active->title = title;
                state.applyActiveMeeting(active);
            }
            // The reloads are chained, with the completion passed to the last one. The lambdas are
            // mutable because the completion is moved out of their captures.
            state.reloadSelectedMeeting([this, id, completion = std::move(completion)]() mutable {
                state.reloadNotepadMeeting(id, std::move(completion));
            });
        });
}

void AppDelegate::openMeeting(const platform::UUID& meetingID, PageTab tab) {
    state.applySection(SidebarSection::meetings);
    state.applySelection(WindowSelection::meeting(meetingID));
    state.applyPageTab(tab);
    if (mainWindow) {
        mainWindow->show();
    }
}

void AppDelegate::newMeeting(Completion completion) {
    // Takes a copy of the completion, so finish still holds it although the branch below moves the
    // original away.
    auto finish = [completion] {
        if (completion) {
            completion();
        }
    };
    // The optional is engaged even when the completion is empty, so it also records that a request
    // is waiting. Of two requests made before the coordinator exists, the first is kept here; the
    // second finds the optional engaged, falls through to the next test and finishes at once
    // without starting a meeting.
    if (!coordinator && mainWindow && !newMeetingAfterServices_) {
        // The services are made just after the first window: the meeting starts with them.
        newMeetingAfterServices_ = std::move(completion);
        return;
    }
    if ((settings && settings->isPresented.get()) || !coordinator || !mainWindow) {
        finish();
        return;
    }
    mainWindow->show();
    state.applySection(SidebarSection::meetings);
    // Shared by the two ways to get here: a meeting already active, or one just started. It reads
    // the active meeting when it runs, not when it is created, so it sees the meeting that
    // startMeeting has produced.
    auto openActive = [this, finish] {
        if (const std::optional<ActiveMeeting>& active = state.activeMeeting.get()) {
            openMeeting(active->id, PageTab::notes);
        }
        mainWindow->focusNotesSoon();
        finish();
    };
    // An active meeting is opened instead of starting a second one.
    if (state.activeMeeting.get()) {
        openActive();
        return;
    }
    // The settings are tested again in the callback because they may have been opened while the
    // meeting was starting. In that case the meeting goes on, but the window is not moved to it.
    coordinator->startMeeting("", std::nullopt, std::nullopt,
                              [this, openActive, finish](std::exception_ptr error) {
                                  // The coordinator shows a failed start itself.
                                  if (error || (settings && settings->isPresented.get())) {
                                      finish();
                                      return;
                                  }
                                  openActive();
                              });
}

void AppDelegate::retrySpeakerLabels() {
    if (coordinator) {
        coordinator->backfillSpeakerTurns();
    }
}

// The callbacks hold a plain pointer to the delegate, so they must not be called after it is gone.
// Those that use startTask let the calling view finish its own handler before the state changes
// beneath it, and they test the coordinator inside the task, so one made after this call is still
// found.
WindowActions AppDelegate::windowActions(std::shared_ptr<CalendarFeed> calendar) {
    WindowActions actions;
    actions.deleteDictation = [this](const platform::UUID& id) {
        startTask([this, id] { deleteDictation(id); });
    };
    actions.deleteMeeting = [this](const platform::UUID& id) {
        startTask([this, id] { deleteMeeting(id); });
    };
    actions.renameMeeting = [this](const platform::UUID& id, const std::string& title) {
        startTask([this, id, title] { renameMeeting(id, title); });
    };
    actions.stopMeeting = [this] {
        startTask([this] {
            if (coordinator) {
                coordinator->stopMeeting();
            }
        });
    };
    actions.enhanceMeeting = [this](const platform::UUID& id) {
        if (coordinator) {
            coordinator->enhancements().enhanceMeeting(id, false);
        }
    };
    actions.retryTranscript = [this](const platform::UUID& id) {
        startTask([this, id] {
            if (coordinator) {
                coordinator->retryTranscript(id);
            }
        });
    };
    actions.retrySpeakerLabels = [this] { retrySpeakerLabels(); };
    actions.recordEvent = [this](const CalendarMeeting& event) {
        // The event is captured by value because the task runs after the caller's reference may
        // have ended.
        startTask([this, event] {
            if (coordinator) {
                coordinator->startMeeting("", std::nullopt, event);
            }
        });
    };
    actions.allowCalendar = [this, calendar] {
        await([calendar] { return calendar->requestAccess(); },
              [](Awaited<CalendarFeed::Snapshot>& result) {
                  try {
                      result.get();
                  } catch (...) {
                      // The feed's snapshot stream carries what changed.
                  }
              });
    };
    actions.setCalendarIncluded = [this, calendar](const std::string& calendarID, bool included) {
        startTask([this, calendar, calendarID, included] {
            // The feed returns its new snapshot, which is applied to the state only when the
            // change succeeded.
            await([calendar, calendarID, included] { return calendar->setIncluded(included, calendarID); },
                  [this](Awaited<CalendarFeed::Snapshot>& result) {
                      try {
                          state.applyCalendar(result.get());
                      } catch (...) {
                          // Nothing was stored; the list stays as it is.
                      }
                  });
        });
    };
    actions.addVocabulary = [this](const std::string& term, const std::optional<std::string>& spoken,
                                   std::function<void(std::exception_ptr)> completion) {
        await(
            [store = store, term, spoken] {
                store->insertVocabularyEntry(term, spoken);
                return true;
            },
            [completion = std::move(completion)](Awaited<bool>& result) {
                // Stays null on success, which is how the caller tells the outcomes apart. Holding
                // the exception by pointer keeps it alive past the catch block.
                std::exception_ptr error;
                try {
                    result.get();
                } catch (...) {
                    error = std::current_exception();
                }
                if (completion) {
                    completion(error);
                }
            });
    };
    actions.removeVocabulary = [this](const platform::UUID& id) {
        await(
            [store = store, id] {
                store->deleteVocabularyEntry(id);
                return true;
            },
            [](Awaited<bool>& result) {
                try {
                    result.get();
                } catch (...) {
                    // The entry stays listed; the vocabulary page shows what the store holds.
                }
            });
    };
    actions.openSettings = [this] {
        if (settings) {
            settings->show(SettingsWindow::Tab::general);
        }
    };
    actions.ask = [this](const std::string& question) {
        startTask([this, question] {
            if (coordinator) {
                coordinator->ask(question);
            }
        });
    };
    actions.newMeeting = [this] { startTask([this] { newMeeting(); }); };
    // No updater: the package manager keeps the app current.
    actions.lastUpdateCheck = [] { return std::optional<platform::Date>(); };
    return actions;
}

} // namespace tamsel::app
