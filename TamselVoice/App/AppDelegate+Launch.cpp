// The launch sequence and the start-up tasks that wire the services to the UI state.
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <exception>
#include <filesystem>
#include <utility>

#include "Core/Cloud/Client/TamselAPI.h"
#include "Core/Dictation/Controller/DictationController.h"
#include "Core/Dictation/Controller/DictationRecords.h"
#include "Core/Dictation/Engine/SpeechEngine.h"
#include "Core/Dictation/Shortcuts/Hotkey.h"
#include "Core/Meetings/Detection/MeetingDetector.h"
#include "Core/Meetings/MeetingRecorder.h"
#include "Core/Store/ControlSocket.h"
#include "Core/Store/Store.h"
#include "Core/Store/StoreOpenError.h"
#include "Core/Transcription/Diarizer/Diarizer.h"
#include "Core/Transcription/Meeting/Segmenter.h"
#include "Core/Transcription/Recovery/Recovery.h"
#include "Platform/Desktop/Notifications/FreedesktopNotificationCenter.h"
#include "Platform/Desktop/QtApplicationActivation.h"
#include "Platform/Desktop/SecretService/SecretServiceCredential.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ErrorDescription.h"
#include "Platform/Input/AccessibilityTrust.h"
#include "Platform/Net/HTTPSession.h"
#include "TamselVoice/App/AppActivation.h"
#include "TamselVoice/App/AppDelegate.h"
#include "TamselVoice/App/DictationLoop.h"
#include "TamselVoice/App/LoginItem.h"
#include "TamselVoice/App/MainMenu.h"
#include "TamselVoice/App/StartupFeeds.h"
#include "TamselVoice/App/StreamFeed.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Indicator/IndicatorEvidence.h"
#include "TamselVoice/State/Meetings/MeetingCoordinator.h"
#include "TamselVoice/State/Meetings/SystemMeetingServices.h"
#include "TamselVoice/State/ProblemReport.h"
#include "TamselVoice/State/SpeechRetry/SpeechRetry.h"
#include "TamselVoice/Views/Indicator/Pill.h"
#include "TamselVoice/Views/MainWindow/MainWindow.h"
#include "TamselVoice/Views/Notepad/Notepad.h"
#include "TamselVoice/Views/Onboarding/OnboardingFrame.h"
#include "TamselVoice/Views/Settings/SettingsWindow.h"
#include "TamselVoice/Views/StatusItem/StatusItem.h"

namespace tamsel::app {

using platform::log::pub;
using namespace std::chrono_literals;

namespace {

// How long after the services start the recordings are compressed.
constexpr std::chrono::milliseconds compressionDelay = 3s;

// The process-wide services, shared without owning them: they live as long as the process.
std::shared_ptr<SpeechEngine> sharedSpeechEngine() {
    // An aliasing pointer with an empty owner: it points at the service but counts no references,
    // so dropping the last copy deletes nothing. A weak_ptr taken from it counts as expired at
    // once and cannot serve as a lifetime check.
    return std::shared_ptr<SpeechEngine>(std::shared_ptr<SpeechEngine>(), &SpeechEngine::shared());
}

// The same kind of non-owning pointer, typed as the MeetingDiarizer interface the recorder takes.
std::shared_ptr<MeetingDiarizer> sharedDiarizer() {
    return std::shared_ptr<MeetingDiarizer>(std::shared_ptr<MeetingDiarizer>(), &Diarizer::shared());
}

// A feed's reader that opens its stream on the feed's own thread, at the first read: opening a store
// stream runs its first query, which must not hold up the main thread.
template <typename Element>
std::function<std::optional<Element>(std::stop_token)>
openedOnFeedThread(std::function<platform::AsyncStream<Element>()> open) {
    // std::function copies what it holds; through the shared pointer the copies of the reader go
    // on with one and the same stream. The optional inside stays empty until the first read.
    auto stream = std::make_shared<std::optional<platform::AsyncStream<Element>>>();
    return [open = std::move(open), stream](std::stop_token stop) -> std::optional<Element> {
        // Only the first read opens the stream. If open throws, the optional stays empty, so a
        // further read would try again.
        if (!*stream) {
            try {
                stream->emplace(open());
            } catch (const std::exception&) {
                // A store that cannot be watched feeds nothing; the lists keep what the launch read.
                return std::nullopt;
            }
        }
        return (*stream)->next(std::move(stop));
    };
}

} // namespace

// Returns false only when the store cannot be opened; storeFailure then holds the message and the
// file, and no window or service has been made. Otherwise the order counts: the store goes into
// the UI state, the cloud client, dictation, calendar and settings are made before the windows
// that take them, and the tasks start last.
bool AppDelegate::applicationDidFinishLaunching(Launch launch) {
    // The session's autostart says so on the command line, where the Mac's launch event would.
    logger.info("launch keyAEPropData {}", pub(launch.loginItem ? "lgit" : "none"));
    // A launch at login does not ask for the regular policy, in line with firstWindowTask, which
    // does not show the main window then.
    if (!launch.loginItem) {
        AppActivation::setPolicy(AppActivation::Policy::regular);
    }
    keyTap_ = std::move(launch.keyTap);
    const std::filesystem::path dataFolder = ControlSocket::supportDirectory();
    try {
        store = std::make_shared<Store>(dataFolder);
    } catch (const std::exception& error) {
        logger.error("store open failed: {}", pub(error.what()));
        // A StoreOpenError names the file it is about; for any other exception the store's main
        // file in the data folder is reported.
        const auto* refused = dynamic_cast<const StoreOpenError*>(&error);
        storeFailure = StoreFailure{error.what(), refused ? refused->file() : dataFolder / Store::fileName};
        return false;
    }
    state.store.set(store);
    cloud_ = std::make_shared<TamselAPI>(
        apiBase(),
        platform::SecretServiceCredential::provider(platform::mainBundleIdentifier(),
                                                    std::string(TamselAPI::credentialAccount)),
        platform::HTTPSession());
    // A local copy, so that the factory below holds the tap itself instead of `this`; the hotkeys
    // it makes share the one tap.
    std::shared_ptr<platform::KeyTap> tap = keyTap_;
    dictation_ = std::make_shared<DictationController>(
        DictationController::Environment::installed(sharedSpeechEngine(), DictationRecords::of(store), cloud_,
                                                    [tap] { return std::make_unique<Hotkey>(tap); }));
    calendar_ = std::make_shared<CalendarFeed>();
    // Has to exist before buildWindows, which dereferences it and gives it the main window.
    settings = std::make_unique<SettingsWindow>(state, calendar_, cloud_, defaults_);
    buildWindows(calendar_);
    // No updater: the package manager keeps the app current.
    mainWindow->setMenuBar(buildMainMenu(*settings, *this));
    LoginItem::main().registerOnce(logger);
    logger.info("launched");
    // Comes after buildWindows because the first task shows the onboarding or the main window
    // without testing either for null.
    startTasks(launch.loginItem);
    return true;
}

// Makes the main window and the onboarding but shows neither: firstWindowTask picks one when the
// stored lists have been read. The callback given to the onboarding leads from there to the home
// section of the main window.
void AppDelegate::buildWindows(const std::shared_ptr<CalendarFeed>& calendar) {
    MainWindowServices services;
    services.defaults = &defaults_;
    auto main = std::make_unique<MainWindow>(state, *settings, windowActions(calendar), services);
    // winId makes Qt create the native window if there is none yet, so the number is known before
    // the window is first shown.
    state.pageChatWindowNumber = static_cast<std::int64_t>(main->window()->winId());
    // A plain pointer that stays valid after the move at the end: moving the unique_ptr hands over
    // the same MainWindow object.
    settings->mainWindow = main.get();
    onboarding = OnboardingFrame::make(state, [this] {
        state.applySection(SidebarSection::home);
        if (mainWindow) {
            // Looks the member up when the callback runs, as it is filled only after the
            // onboarding has been made.
            mainWindow->show();
        }
    });
    mainWindow = std::move(main);
}

// Starts the work in two groups. What reads the store or loads the processor waits in the
// completion of firstWindowTask; the feeds that open no store stream and the dictation loop begin
// right away.
void AppDelegate::startTasks(bool loginItem) {
    startTask([this, loginItem] {
        // The store serves one caller at a time: its watchers (whose first lists are the ones the first
        // window reads) and the services' recovery start once the first window has its lists, so that
        // they never hold them up. So do the speech engine's warm-up, whose model runtime keeps cores
        // busy, and the calendar's first read, which opens the calendar module and its libraries: they
        // would compete with the first window for the processor and the dynamic loader.
        firstWindowTask(loginItem, [this] {
            startStoreFeeds();
            startTask([this] { servicesTask(); });
            startTask([this] { warmUpTask(); });
            startCalendar();
        });
    });
    startFeeds();
    // The start closure holds its own reference to the controller, so calling it does not go
    // through the delegate.
    tasks_.push_back(DictationLoop::run(
        state,
        DictationLoop::Environment{platform::AccessibilityTrust::installed(),
                                   platform::ContinuousClock::shared(),
                                   [dictation = dictation_] { dictation->start(); }, &queue_, lifetime_},
        logger));
}

// ---- Task 1: the first window ----

void AppDelegate::firstWindowTask(bool loginItem, Completion done) {
    struct FirstLists {
        std::vector<Dictation> dictations;
        std::vector<MeetingRow> rows;
    };
    // The first function only reads the store, through its own pointer; the state and the windows
    // are touched in the second, which gets both lists at once. Keep to that split when adding a
    // list.
    await(
        [store = store] {
            FirstLists lists;
            // Each list has its own try block, so that a failed read of one leaves the other
            // usable.
            try {
                lists.dictations = store->recentDictations(200, std::nullopt);
            } catch (const std::exception&) {
                // Counts as none.
            }
            try {
                lists.rows = store->meetingRows(200, std::nullopt, std::nullopt);
            } catch (const std::exception&) {
                // Counts as none.
            }
            return lists;
        },
        [this, loginItem, done = std::move(done)](Awaited<FirstLists>& result) {
            FirstLists& lists = result.get();
            // Worked out before the dictations are moved into the state, after which the list
            // could no longer be asked. A failed read looks the same as an empty list here.
            const bool empty = lists.dictations.empty() && lists.rows.empty();
            StartupFeeds::applyDictations(state, std::move(lists.dictations));
            state.applyMeetingRows(lists.rows);
            // With nothing to list the onboarding comes up, even at login. With a dictation or a
            // meeting in the lists the main window comes up, except at login, when no window is
            // shown.
            if (empty) {
                onboarding->show();
            } else if (!loginItem) {
                mainWindow->show();
            }
            // Has to run in each of these cases, also without a window: the store feeds, the
            // services, the warm-up and the calendar start from it.
            done();
        });
}

// ---- Task 2: the services ----

void AppDelegate::servicesTask() {
    // The repairs run one after the other, and the services are made only afterwards, so work the
    // services begin cannot be mistaken for work an earlier run left unfinished. The two store
    // calls have separate try blocks, so a failure of the first does not keep the second from
    // running.
    await(
        [store = store] {
            Recovery::run(*store, ControlSocket::supportDirectoryPath());
            try {
                store->failInterruptedEnhancements();
            } catch (const std::exception&) {
                // Left for the next launch.
            }
            try {
                store->failInterruptedChats();
            } catch (const std::exception&) {
                // Left for the next launch.
            }
            return true;
        },
        [this](Awaited<bool>& /*recovered*/) { makeServices(); });
}

// Builds what needs the recovered store, in order of dependence: the recorder and the detector,
// the coordinator that is given both, then the status item, the pill and the notepad, whose
// actions call the coordinator. A new meeting asked for in the meantime is started at the very
// end.
void AppDelegate::makeServices() {
    recorder_ = std::make_shared<MeetingRecorder>(
        sharedSpeechEngine(), store, ControlSocket::supportDirectory() / "Meetings", sharedDiarizer());
    detector_ = std::make_shared<MeetingDetector>();
    MeetingCoordinator::Environment meetingEnvironment;
    meetingEnvironment.queue = &queue_;
    meetingEnvironment.executor = &executor_;
    meetingEnvironment.notifications = std::make_shared<platform::FreedesktopNotificationCenter>();
    meetingEnvironment.defaults = &defaults_;
    meetingEnvironment.diarizer = diarizerService(Diarizer::shared());
    meetingEnvironment.activation = std::make_shared<platform::QtApplicationActivation>();
    coordinator = std::make_unique<MeetingCoordinator>(
        state, recorderService(recorder_), detectorService(detector_), store, calendarService(calendar_),
        cloud_, std::move(meetingEnvironment));
    // The two hooks below are stored in the UI state and may be called late, so they carry this
    // token to tell whether the delegate still exists.
    std::weak_ptr<int> alive = lifetime_;
    state.retrySavingMeetingChat = [this, alive](const platform::UUID& meetingID, Completion completion) {
        // The token is tested first because coordinator is a member: it may be read only while the
        // delegate exists. Without a coordinator the request is dropped and the completion is not
        // called.
        if (!alive.expired() && coordinator) {
            coordinator->retrySavingChat(meetingID, std::move(completion));
        }
    };
    state.sendMeetingChat = [this, alive](const platform::UUID& meetingID, MeetingChat::Kind kind,
                                          const std::string& question,
                                          const std::optional<platform::UUID>& retryID, Completion onPending,
                                          Completion completion) {
        if (!alive.expired() && coordinator) {
            coordinator->chat(meetingID, kind, question, retryID, std::move(onPending),
                              std::move(completion));
        }
    };
    // The closure holds the recorder itself, and nothing below depends on its end, hence the empty
    // completion.
    await(
        [recorder = recorder_] {
            recorder->resumeSavedAudio();
            return true;
        },
        [](Awaited<bool>& /*resumed*/) {});
    // Compressing decodes and encodes the recordings left uncompressed, with the codec module and its
    // hundred shared libraries: it waits until the launch has drawn its window and settled.
    QTimer::singleShot(compressionDelay, mainWindow->window(), [this] {
        // Tested when the timer fires, not when it is set. The timer is bound to the main window's
        // widget, so Qt drops the call if that widget is destroyed first.
        if (coordinator) {
            coordinator->compressRecordings();
        }
    });

    // The closures below capture this copy, so work already handed to await keeps the controller
    // alive.
    std::shared_ptr<DictationController> dictation = dictation_;
    // The callbacks are told apart by position alone: show the main window, start or stop a
    // meeting, open the general settings, none, verify the hotkey, announce a copy. A new one must
    // match the constructor's order.
    statusItem = std::make_unique<StatusItem>(
        state, [this] { mainWindow->show(); },
        [this] { startTask([this] { coordinator->toggleMeeting(); }); },
        [this] {
            if (settings) {
                settings->show(SettingsWindow::Tab::general);
            }
        },
        nullptr,
        [this, dictation] {
            // The pattern for calls on the controller in this method: await runs the call, the
            // returned true only gives it a value to pass on, and the empty completion ignores it.
            await(
                [dictation] {
                    dictation->verifyHotkey();
                    return true;
                },
                [](Awaited<bool>& /*verified*/) {});
        },
        [this, dictation](std::int64_t chars) {
            await(
                [dictation, chars] {
                    dictation->announceCopied(chars);
                    return true;
                },
                [](Awaited<bool>& /*announced*/) {});
        });

    auto turnOnCallAudio = [this] {
        // Call audio needs no permission on Linux, so there is no settings pane to send the user to.
        if (state.meetingMicOnly.get() == AppState::MicOnly::attachable) {
            coordinator->armSettingsObserver();
        }
    };
    PillActions actions;
    actions.stopMeeting = [this] { startTask([this] { coordinator->stopMeeting(); }); };
    actions.recordOffer = [this] { startTask([this] { coordinator->acceptOffer(); }); };
    actions.dismissOffer = [this] { coordinator->dismissOffer(); };
    // Copied rather than moved, because the notepad takes the same closure further down.
    actions.turnOnCallAudio = turnOnCallAudio;
    actions.pressHandsFree = [this, dictation](HandsFreeAction action) {
        await(
            [dictation, action] {
                dictation->press(action);
                return true;
            },
            [](Awaited<bool>& /*pressed*/) {});
    };
    actions.undoCancel = [this, dictation] {
        await(
            [dictation] {
                dictation->undoCancel();
                return true;
            },
            [](Awaited<bool>& /*undone*/) {});
    };
    actions.reopenNotepad = [this] { state.reopenNotepad(); };
    pill = std::make_unique<Pill>(state, *settings, std::move(actions));
    // The feeds have been able to change the state since startTasks, before this pill existed,
    // hence one refresh right away.
    pill->refresh();
    installIndicatorHook();

    notepad = std::make_unique<Notepad>(
        state, [this](const platform::UUID& meetingID) { openMeeting(meetingID, state.notepadTab.get()); },
        [this](const platform::UUID& meetingID) {
            startTask([this, meetingID] {
                if (!coordinator) {
                    return;
                }
                // Read before the meeting is stopped, so the page opens on the tab that was chosen
                // at the request, whatever stopping does to the state.
                const PageTab tab = state.notepadTab.get();
                coordinator->stopMeeting([this, meetingID, tab](std::exception_ptr error) {
                    // A null exception pointer means the meeting was stopped; after a failure the
                    // page is not opened.
                    if (!error) {
                        openMeeting(meetingID, tab);
                    }
                });
            });
        },
        turnOnCallAudio,
        [this](const platform::UUID& meetingID) { openMeeting(meetingID, PageTab::enhanced); });
    // A request made before the services were ready waits in this slot. The exchange empties it
    // before newMeeting runs, so the request is served once and newMeeting may use the slot again.
    if (std::optional<Completion> asked = std::exchange(newMeetingAfterServices_, std::nullopt)) {
        newMeeting(std::move(*asked));
    }
}

// Tells problem reports how to get evidence about the indicator. Nothing is recorded ahead of
// time: each request gathers what the pill shows and what the dictation controller has published,
// then passes both to the completion.
void AppDelegate::installIndicatorHook() {
    std::shared_ptr<DictationController> dictation = dictation_;
    ProblemReport::setIndicator([this, dictation](std::function<void(IndicatorEvidence)> completion) {
        gatherIndicatorEvidence(
            state,
            [this]() -> std::optional<PillSnapshot> {
                // Without a pill the snapshot is absent rather than filled with defaults.
                return pill ? std::optional<PillSnapshot>(pill->indicatorSnapshot()) : std::nullopt;
            },
            [dictation] {
                // Taken in one call, so the marks and the subscriber count come from the same
                // answer.
                const DictationController::Evidence evidence = dictation->indicatorEvidence();
                return ProducerEvidence{evidence.marks, static_cast<std::int64_t>(evidence.subscribers)};
            },
            executor_, queue_, platform::ContinuousClock::shared(), [] { return platform::Date::now(); },
            std::move(completion));
    });
}

// ---- Task 10: speech and voice-activity warm-up ----

void AppDelegate::warmUpTask() {
    // One task that takes the steps in order: ready the speech engine, let the retry begin, wait
    // for a ready report, make a segmenter, ask for the missing speaker turns. The stop token is
    // passed to the wait; if that ends without a value, the last two steps are left out.
    tasks_.push_back(platform::Task::start([this,
                                            alive = std::weak_ptr<int>(lifetime_)](std::stop_token stop) {
        SpeechEngine& speech = SpeechEngine::shared();
        try {
            // A failure is logged and does not end the task: the retry starts either way, and the
            // loop below waits for the engine to become ready later.
            speech.ensureReady();
            logger.info("speech engine ready");
        } catch (...) {
            logger.error("speech engine failed: {}",
                         pub(platform::errorDescription(std::current_exception())));
        }
        queue_.async([alive] {
            // Tested inside the queued block, as the delegate may go between queuing and running.
            if (!alive.expired()) {
                SpeechRetry::start();
            }
        });
        platform::AsyncStream<SpeechEngine::Readiness> readiness = speech.readiness();
        for (;;) {
            std::optional<SpeechEngine::Readiness> value = readiness.next(stop);
            // No value ends the task. A value other than Ready, by contrast, keeps the loop
            // waiting for the next one.
            if (!value) {
                return;
            }
            if (value->get<SpeechEngine::Readiness::Ready>()) {
                break;
            }
        }
        try {
            // The segmenter itself is dropped; it is made here for what it loads, and so that a
            // failure shows in the log at launch.
            Segmenter::make(Segmenter::Duration(0.7), Segmenter::Duration(30));
            logger.info("vad model ready");
        } catch (...) {
            logger.error("vad model failed: {}", pub(platform::errorDescription(std::current_exception())));
        }
        // Queued even if the voice-activity model failed, since that is only logged. The
        // coordinator is tested because makeServices runs in a task of its own and this one does
        // not wait for it.
        queue_.async([this, alive] {
            if (!alive.expired() && coordinator) {
                coordinator->backfillSpeakerTurns();
            }
        });
    }));
}

// ---- Tasks 3 to 9: the feeds ----

void AppDelegate::startFeeds() {
    using platform::AsyncStream;
    // Given to each feed with the queue it delivers on, to tell whether `this` may still be used.
    // A std::monostate parameter marks a feed without a second value; only the dictation feed has
    // one, the pasted text.
    std::weak_ptr<void> alive = lifetime_;
    tasks_.push_back(
        feedStream<SpeechEngine::Readiness>(SpeechEngine::shared().readiness(), queue_, alive,
                                            [this](SpeechEngine::Readiness readiness, std::monostate) {
                                                StartupFeeds::applyReadiness(state, readiness);
                                            }));

    std::shared_ptr<DictationController> dictation = dictation_;
    tasks_.push_back(feedStream<DictationController::Publication, std::optional<std::string>>(
        dictation->state(), queue_, alive,
        [this](DictationController::Publication publication, std::optional<std::string> text) {
            StartupFeeds::applyPublication(
                state, publication, text, *platform::ContinuousClock::shared(),
                [this](const DictationState& value, const std::optional<std::string>& pasted) {
                    // The onboarding session hears of each state passed on here, even while its
                    // window is hidden; the visibility goes along as an argument.
                    if (onboarding) {
                        onboarding->session.receive(value, pasted, onboarding->isVisible());
                    }
                });
        },
        [dictation](const DictationController::Publication& publication) {
            // Fetched for the publication it belongs to and delivered with it, so the handler need
            // not ask the controller later, when another dictation may have replaced the text.
            // States that carry no pasted text get none.
            return StartupFeeds::carriesPastedText(publication.state) ? dictation->lastPastedText()
                                                                      : std::nullopt;
        }));

    std::shared_ptr<CalendarFeed> calendar = calendar_;
    // Set up before startCalendar, which waits for the first window's lists.
    tasks_.push_back(feedFrom<CalendarFeed::Snapshot>(
        [calendar](std::stop_token stop) { return calendar->snapshots().next(std::move(stop)); }, queue_,
        alive, [this](CalendarFeed::Snapshot snapshot, std::monostate) { state.applyCalendar(snapshot); }));
}

void AppDelegate::startCalendar() {
    // Nothing is done on completion because the calendar's results arrive through the snapshot
    // feed set up in startFeeds.
    await(
        [calendar = calendar_] {
            calendar->start();
            return true;
        },
        [](Awaited<bool>& /*started*/) {});
}

void AppDelegate::startStoreFeeds() {
    std::weak_ptr<void> alive = lifetime_;
    // No query runs here: openedOnFeedThread puts it off to the first read. The lists go through
    // the same applyDictations as the launch's own, so both take one path into the state.
    tasks_.push_back(feedFrom<std::vector<Dictation>>(
        openedOnFeedThread<std::vector<Dictation>>([store = store] { return store->observeDictations(); }),
        queue_, alive, [this](std::vector<Dictation> dictations, std::monostate) {
            StartupFeeds::applyDictations(state, std::move(dictations));
        }));
    tasks_.push_back(feedFrom<std::vector<MeetingRow>>(
        openedOnFeedThread<std::vector<MeetingRow>>([store = store] { return store->observeMeetingRows(); }),
        queue_, alive,
        [this](std::vector<MeetingRow> rows, std::monostate) { state.applyMeetingRows(rows); }));
    // firstWindowTask does not read the vocabulary, so its first list reaches the state through
    // this feed.
    tasks_.push_back(feedFrom<std::vector<VocabularyEntry>>(
        openedOnFeedThread<std::vector<VocabularyEntry>>(
            [store = store] { return store->observeVocabulary(); }),
        queue_, alive,
        [this](std::vector<VocabularyEntry> entries, std::monostate) { state.applyVocabulary(entries); },
        [](const std::vector<VocabularyEntry>& entries) {
            // Boosting follows the stored vocabulary before the next list is taken.
            SpeechEngine::shared().updateVocabulary(entries);
            // There is no second value to hand on; the function is there for its effect on the
            // speech engine.
            return std::monostate();
        }));
}

} // namespace tamsel::app
