#include "TamselVoice/App/LaunchSequence.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <utility>

#include "Core/Cloud/Client/TamselAPI.h"
#include "Core/Dictation/Controller/DictationController.h"
#include "Core/Dictation/Controller/DictationRecords.h"
#include "Core/Dictation/Shortcuts/Hotkey.h"
#include "Core/Meetings/Detection/MeetingDetector.h"
#include "Core/Meetings/MeetingRecorder.h"
#include "Core/Speech/SpeechEngine.h"
#include "Core/Speech/VoiceActivityModel.h"
#include "Core/Store/ControlSocket.h"
#include "Core/Store/Store.h"
#include "Core/Store/StoreOpenError.h"
#include "Core/Transcription/Diarizer/Diarizer.h"
#include "Core/Transcription/Recovery/Recovery.h"
#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Desktop/DictationCommandEndpoint.h"
#include "Platform/Desktop/LogindSessionWatcher.h"
#include "Platform/Desktop/Notifications/FreedesktopNotificationCenter.h"
#include "Platform/Desktop/QtApplicationActivation.h"
#include "Platform/Desktop/SecretService/SecretServiceCredential.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ErrorDescription.h"
#include "Platform/Input/AccessibilityTrust.h"
#include "Platform/Net/HTTPSession.h"
#include "Platform/Text/HunspellSpellChecker.h"
#include "TamselVoice/App/AppDelegate.h"
#include "TamselVoice/App/DictationLoop.h"
#include "TamselVoice/App/FirstFrameTask.h"
#include "TamselVoice/App/FirstLists.h"
#include "TamselVoice/App/MainMenu.h"
#include "TamselVoice/App/StartupFeeds.h"
#include "TamselVoice/App/StreamFeed.h"
#include "TamselVoice/Shell/AppActivation.h"
#include "TamselVoice/Shell/LoginItem.h"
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

// How long what follows the first lists waits for the main window's first frame at most.
constexpr std::chrono::milliseconds firstFramePatience = 1s;

// The process-wide services, shared without owning them: they live as long as the process.
std::shared_ptr<SpeechEngine> sharedSpeechEngine() {
    return std::shared_ptr<SpeechEngine>(std::shared_ptr<SpeechEngine>(), &SpeechEngine::shared());
}

std::shared_ptr<MeetingDiarizer> sharedDiarizer() {
    return std::shared_ptr<MeetingDiarizer>(std::shared_ptr<MeetingDiarizer>(), &Diarizer::shared());
}

// A feed's reader that opens its stream on the feed's own thread, at the first read: opening a store
// stream runs its first query, which must not hold up the main thread.
template <typename Element>
std::function<std::optional<Element>(std::stop_token)>
openedOnFeedThread(std::function<platform::AsyncStream<Element>()> open) {
    auto stream = std::make_shared<std::optional<platform::AsyncStream<Element>>>();
    return [open = std::move(open), stream](std::stop_token stop) -> std::optional<Element> {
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

LaunchSequence::LaunchSequence(AppDelegate& app) : app_(app) {}

bool AppDelegate::applicationDidFinishLaunching(Launch launch) {
    launch_ = std::make_shared<LaunchSequence>(*this);
    return launch_->run(std::move(launch));
}

bool LaunchSequence::run(AppDelegate::Launch launch) {
    // The session's autostart says so on the command line, where the Mac's launch event would.
    app_.logger.info("launch keyAEPropData {}", pub(launch.loginItem ? "lgit" : "none"));
    if (!launch.loginItem) {
        AppActivation::setPolicy(AppActivation::Policy::regular);
    }
    app_.keyTap_ = std::move(launch.keyTap);
    app_.shortcutRoad_ = std::move(launch.shortcutRoad);
    app_.desktopTriggers_ = std::move(launch.desktopTriggers);
    app_.awaitShortcutPortal_ = std::move(launch.awaitShortcutPortal);
    const std::filesystem::path dataFolder = ControlSocket::supportDirectory();
    try {
        app_.store = launch.firstLists ? launch.firstLists->store() : std::make_shared<Store>(dataFolder);
    } catch (const std::exception& error) {
        app_.logger.error("store open failed: {}", pub(error.what()));
        const auto* refused = dynamic_cast<const StoreOpenError*>(&error);
        app_.storeFailure =
            AppDelegate::StoreFailure{error.what(), refused ? refused->file() : dataFolder / Store::fileName,
                                      refused ? std::optional(refused->value()) : std::nullopt};
        return false;
    }
    app_.state.store.set(app_.store);
    // The first lists are read while the windows are built; what follows them runs from the event loop,
    // once this launch has returned and the windows exist. The store serves one caller at a time: its
    // watchers (whose first lists are the ones the first window reads) and the services' recovery start
    // once the first window has its lists and has painted them, so that they never hold either up. So do the
    // speech engine's warm-up, whose model runtime keeps cores busy, and the calendar's first read, which
    // opens the calendar module and its libraries, and the spelling dictionary's read: they would compete
    // with the first window for the processor, the memory map and the dynamic loader. So does the watch on
    // logind, whose system bus the main thread would otherwise wait to connect, and the feeds and the
    // dictation loop, whose threads open their own display connections for the shortcut while the first
    // window is still talking to the display server. So does the connection to the accessibility trees:
    // where the session has no accessibility bus yet, it starts one (three processes), and Qt's own bridge,
    // on seeing it, asks it for its address on the main thread.
    firstWindowTask(launch.loginItem, std::move(launch.firstLists), [this] {
        platform::Accessibility::installed()->connectAhead();
        startTasks();
        app_.sessionWatcher_ = platform::LogindSessionWatcher::start();
        platform::HunspellSpellChecker::startSharedRead();
        startStoreFeeds();
        app_.startTask([this] { servicesTask(); });
        app_.startTask([this] { warmUpTask(); });
        startCalendar();
    });
    app_.cloud_ = std::make_shared<TamselAPI>(
        AppDelegate::apiBase(),
        platform::SecretServiceCredential::provider(platform::mainBundleIdentifier(),
                                                    std::string(TamselAPI::credentialAccount)),
        platform::HTTPSession());
    std::shared_ptr<platform::KeyTap> tap = app_.keyTap_;
    app_.dictation_ = std::make_shared<DictationController>(DictationController::Environment::installed(
        sharedSpeechEngine(), DictationRecords::of(app_.store), app_.cloud_,
        [tap] { return std::make_unique<Hotkey>(tap); }));
    app_.calendar_ = std::make_shared<CalendarFeed>();
    app_.settings = std::make_unique<SettingsWindow>(app_.state, app_.calendar_, app_.cloud_, app_.defaults_);
    // The menus and the login item come before the windows: the first window's first text waits for the font
    // database, which the launch's warm-up is still reading, while the menus lay out no text until shown.
    // No updater: the package manager keeps the app current.
    std::unique_ptr<QMenuBar> menuBar(buildMainMenu(*app_.settings, app_));
    LoginItem::main().registerOnce(app_.logger);
    buildWindows(app_.calendar_);
    app_.mainWindow->setMenuBar(menuBar.release());
    app_.logger.info("launched");
    return true;
}

void LaunchSequence::buildWindows(const std::shared_ptr<CalendarFeed>& calendar) {
    MainWindowServices services;
    services.defaults = &app_.defaults_;
    auto main =
        std::make_unique<MainWindow>(app_.state, *app_.settings, app_.windowActions(calendar), services);
    app_.state.pageChatWindowNumber = static_cast<std::int64_t>(main->window()->winId());
    app_.settings->mainWindow = main.get();
    app_.onboarding = OnboardingFrame::make(app_.state, [this] {
        app_.state.applySection(SidebarSection::home);
        if (app_.mainWindow) {
            app_.mainWindow->show();
        }
    });
    app_.mainWindow = std::move(main);
}

void LaunchSequence::startTasks() {
    startFeeds();
    app_.commandEndpoint_ = std::make_unique<platform::DictationCommandEndpoint>(
        platform::mainBundleIdentifier(),
        [dictation = app_.dictation_](platform::DictationCommand command) { dictation->perform(command); });
    DictationLoop::Environment environment{platform::AccessibilityTrust::installed(),
                                           platform::ContinuousClock::shared(),
                                           [dictation = app_.dictation_] { dictation->start(); },
                                           &app_.queue_,
                                           app_.lifetime_,
                                           [dictation = app_.dictation_] { dictation->serve(); },
                                           app_.shortcutRoad_,
                                           platform::currentDesktopFamily(),
                                           app_.desktopTriggers_,
                                           app_.awaitShortcutPortal_};
    app_.tasks_.push_back(DictationLoop::run(app_.state, std::move(environment), app_.logger));
}

// ---- Task 1: the first window ----

void LaunchSequence::firstWindowTask(bool loginItem, std::shared_ptr<FirstLists> firstLists,
                                     Completion done) {
    auto showLists = [this, loginItem, done = std::move(done)](FirstLists::Lists& lists) mutable {
        // Its thread has handed the lists over and ends.
        firstLists_.reset();
        const bool empty = lists.dictations.empty() && lists.rows.empty();
        StartupFeeds::applyDictations(app_.state, std::move(lists.dictations));
        app_.state.applyMeetingRows(lists.rows);
        if (empty) {
            app_.onboarding->show();
        } else if (!loginItem) {
            app_.mainWindow->show();
            // What follows the lists starts threads and opens modules: it waits for the first frame.
            FirstFrameTask::start(app_.mainWindow->window(), std::move(done), firstFramePatience);
            return;
        }
        done();
    };
    if (!firstLists) {
        app_.await([store = app_.store] { return FirstLists::read(*store); },
                   [showLists = std::move(showLists)](Awaited<FirstLists::Lists>& result) mutable {
                       showLists(result.get());
                   });
        return;
    }
    // The thread that reads the lists hands them over: no other thread is started to wait for them. Held
    // until then, since letting it go joins that thread.
    firstLists_ = std::move(firstLists);
    firstLists_->whenRead([&queue = app_.queue_, alive = std::weak_ptr<void>(app_.lifetime_),
                           showLists = std::move(showLists)](FirstLists::Lists lists) mutable {
        queue.async(
            [alive = std::move(alive), showLists = std::move(showLists), lists = std::move(lists)]() mutable {
                if (!alive.expired()) {
                    showLists(lists);
                }
            });
    });
}

// ---- Task 2: the services ----

void LaunchSequence::servicesTask() {
    app_.await(
        [store = app_.store] {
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

void LaunchSequence::makeServices() {
    app_.recorder_ = std::make_shared<MeetingRecorder>(
        sharedSpeechEngine(), app_.store, ControlSocket::supportDirectory() / "Meetings", sharedDiarizer());
    app_.detector_ = std::make_shared<MeetingDetector>();
    MeetingCoordinator::Environment meetingEnvironment;
    meetingEnvironment.queue = &app_.queue_;
    meetingEnvironment.executor = &app_.executor_;
    meetingEnvironment.notifications = std::make_shared<platform::FreedesktopNotificationCenter>();
    meetingEnvironment.defaults = &app_.defaults_;
    meetingEnvironment.diarizer = diarizerService(Diarizer::shared());
    meetingEnvironment.activation = std::make_shared<platform::QtApplicationActivation>();
    app_.coordinator = std::make_unique<MeetingCoordinator>(
        app_.state, recorderService(app_.recorder_), detectorService(app_.detector_), app_.store,
        calendarService(app_.calendar_), app_.cloud_, std::move(meetingEnvironment));
    std::weak_ptr<int> alive = app_.lifetime_;
    app_.state.retrySavingMeetingChat = [this, alive](const platform::UUID& meetingID,
                                                      Completion completion) {
        if (!alive.expired() && app_.coordinator) {
            app_.coordinator->retrySavingChat(meetingID, std::move(completion));
        }
    };
    app_.state.sendMeetingChat = [this, alive](const platform::UUID& meetingID, MeetingChat::Kind kind,
                                               const std::string& question,
                                               const std::optional<platform::UUID>& retryID,
                                               Completion onPending, Completion completion) {
        if (!alive.expired() && app_.coordinator) {
            app_.coordinator->chat(meetingID, kind, question, retryID, std::move(onPending),
                                   std::move(completion));
        }
    };
    app_.await(
        [recorder = app_.recorder_] {
            recorder->resumeSavedAudio();
            return true;
        },
        [](Awaited<bool>& /*resumed*/) {});
    // Compressing decodes and encodes the recordings left uncompressed, with the codec module and its
    // hundred shared libraries: it waits until the launch has drawn its window and settled.
    QTimer::singleShot(compressionDelay, app_.mainWindow->window(), [this] {
        if (app_.coordinator) {
            app_.coordinator->compressRecordings();
        }
    });

    std::shared_ptr<DictationController> dictation = app_.dictation_;
    app_.statusItem = std::make_unique<StatusItem>(
        app_.state, [this] { app_.mainWindow->show(); },
        [this] { app_.startTask([this] { app_.coordinator->toggleMeeting(); }); },
        [this] {
            if (app_.settings) {
                app_.settings->show(SettingsWindow::Tab::general);
            }
        },
        nullptr,
        [this, dictation] {
            app_.await(
                [dictation] {
                    dictation->verifyHotkey();
                    return true;
                },
                [](Awaited<bool>& /*verified*/) {});
        },
        [this, dictation](std::int64_t chars) {
            app_.await(
                [dictation, chars] {
                    dictation->announceCopied(chars);
                    return true;
                },
                [](Awaited<bool>& /*announced*/) {});
        });

    auto turnOnCallAudio = [this] {
        // Call audio needs no permission on Linux, so there is no settings pane to send the user to.
        if (app_.state.meetingMicOnly.get() == AppState::MicOnly::attachable) {
            app_.coordinator->armSettingsObserver();
        }
    };
    PillActions actions;
    actions.stopMeeting = [this] { app_.startTask([this] { app_.coordinator->stopMeeting(); }); };
    actions.recordOffer = [this] { app_.startTask([this] { app_.coordinator->acceptOffer(); }); };
    actions.dismissOffer = [this] { app_.coordinator->dismissOffer(); };
    actions.turnOnCallAudio = turnOnCallAudio;
    actions.pressHandsFree = [this, dictation](HandsFreeAction action) {
        app_.await(
            [dictation, action] {
                dictation->press(action);
                return true;
            },
            [](Awaited<bool>& /*pressed*/) {});
    };
    actions.undoCancel = [this, dictation] {
        app_.await(
            [dictation] {
                dictation->undoCancel();
                return true;
            },
            [](Awaited<bool>& /*undone*/) {});
    };
    actions.reopenNotepad = [this] { app_.state.reopenNotepad(); };
    app_.pill = std::make_unique<Pill>(app_.state, *app_.settings, std::move(actions));
    app_.pill->refresh();
    installIndicatorHook();

    app_.notepad = std::make_unique<Notepad>(
        app_.state,
        [this](const platform::UUID& meetingID) { app_.openMeeting(meetingID, app_.state.notepadTab.get()); },
        [this](const platform::UUID& meetingID) {
            app_.startTask([this, meetingID] {
                if (!app_.coordinator) {
                    return;
                }
                const PageTab tab = app_.state.notepadTab.get();
                app_.coordinator->stopMeeting([this, meetingID, tab](std::exception_ptr error) {
                    if (!error) {
                        app_.openMeeting(meetingID, tab);
                    }
                });
            });
        },
        turnOnCallAudio,
        [this](const platform::UUID& meetingID) { app_.openMeeting(meetingID, PageTab::enhanced); });
    if (std::optional<Completion> asked = std::exchange(app_.newMeetingAfterServices_, std::nullopt)) {
        app_.newMeeting(std::move(*asked));
    }
}

void LaunchSequence::installIndicatorHook() {
    std::shared_ptr<DictationController> dictation = app_.dictation_;
    ProblemReport::setIndicator([this, dictation](std::function<void(IndicatorEvidence)> completion) {
        gatherIndicatorEvidence(
            app_.state,
            [this]() -> std::optional<PillSnapshot> {
                return app_.pill ? std::optional<PillSnapshot>(app_.pill->indicatorSnapshot()) : std::nullopt;
            },
            [dictation] {
                const DictationController::Evidence evidence = dictation->indicatorEvidence();
                return ProducerEvidence{evidence.marks, static_cast<std::int64_t>(evidence.subscribers)};
            },
            app_.executor_, app_.queue_, platform::ContinuousClock::shared(),
            [] { return platform::Date::now(); }, std::move(completion));
    });
}

// ---- Task 10: speech and voice-activity warm-up ----

void LaunchSequence::warmUpTask() {
    app_.tasks_.push_back(
        platform::Task::start([this, alive = std::weak_ptr<int>(app_.lifetime_)](std::stop_token stop) {
            SpeechEngine& speech = SpeechEngine::shared();
            bool ready = false;
            try {
                // The launch's steps share one preparation; trying again is the retry watch's.
                speech.joinPreparation();
                app_.logger.info("speech engine ready");
                ready = true;
            } catch (...) {
                app_.logger.error("speech engine failed: {}",
                                  pub(platform::errorDescription(std::current_exception())));
            }
            app_.queue_.async([this, alive] {
                if (alive.expired()) {
                    return;
                }
                // The watches outlive the app: their attempt finds it gone.
                SpeechRetry::start([this, alive, queue = &app_.queue_] {
                    queue->async([this, alive] {
                        if (!alive.expired()) {
                            app_.retrySpeakerLabels();
                        }
                    });
                });
            });
            // What the retries that follow a failure come to is logged as well: the first value is the
            // failure logged above.
            platform::AsyncStream<SpeechReadiness> readiness = speech.readiness();
            for (bool first = true;; first = false) {
                std::optional<SpeechReadiness> value = readiness.next(stop);
                if (!value) {
                    return;
                }
                if (value->get<SpeechReadiness::Ready>()) {
                    if (!ready) {
                        app_.logger.info("speech engine ready after a retry");
                    }
                    break;
                }
                if (const auto* failed = value->get<SpeechReadiness::Failed>(); failed && !first) {
                    app_.logger.error("speech engine failed again: {}", pub(failed->message));
                }
            }
            try {
                VoiceActivityModel::shared().prepare();
                app_.logger.info("vad model ready");
            } catch (...) {
                app_.logger.error("vad model failed: {}",
                                  pub(platform::errorDescription(std::current_exception())));
            }
            app_.queue_.async([this, alive] {
                if (!alive.expired() && app_.coordinator) {
                    app_.coordinator->backfillSpeakerTurns();
                }
            });
        }));
}

// ---- Tasks 3 to 9: the feeds ----

void LaunchSequence::startFeeds() {
    using platform::AsyncStream;
    std::weak_ptr<void> alive = app_.lifetime_;
    app_.tasks_.push_back(feedStream<SpeechReadiness>(SpeechEngine::shared().readiness(), app_.queue_, alive,
                                                      [this](SpeechReadiness readiness, std::monostate) {
                                                          StartupFeeds::applyReadiness(app_.state, readiness);
                                                      }));

    app_.tasks_.push_back(
        feedStream<ModelDownloadNotice>(Diarizer::shared().labelling(), app_.queue_, alive,
                                        [this](ModelDownloadNotice labelling, std::monostate) {
                                            app_.state.speakerLabelling.set(std::move(labelling));
                                        }));
    app_.tasks_.push_back(
        feedStream<ModelDownloadNotice>(VoiceActivityModel::shared().standing(), app_.queue_, alive,
                                        [this](ModelDownloadNotice standing, std::monostate) {
                                            app_.state.voiceActivityModel.set(std::move(standing));
                                        }));
    app_.tasks_.push_back(
        feedStream<ModelDownloadNotice>(SpeechEngine::shared().keywordModelDownload(), app_.queue_, alive,
                                        [this](ModelDownloadNotice download, std::monostate) {
                                            app_.state.keywordModel.set(std::move(download));
                                        }));

    std::shared_ptr<DictationController> dictation = app_.dictation_;
    app_.tasks_.push_back(feedStream<DictationController::Publication, std::optional<std::string>>(
        dictation->state(), app_.queue_, alive,
        [this](DictationController::Publication publication, std::optional<std::string> text) {
            StartupFeeds::applyPublication(
                app_.state, publication, text, *platform::ContinuousClock::shared(),
                [this](const DictationState& value, const std::optional<std::string>& pasted) {
                    if (app_.onboarding) {
                        app_.onboarding->session.receive(value, pasted, app_.onboarding->isVisible());
                    }
                });
        },
        [dictation](const DictationController::Publication& publication) {
            return StartupFeeds::carriesPastedText(publication.state) ? dictation->lastPastedText()
                                                                      : std::nullopt;
        }));

    std::shared_ptr<CalendarFeed> calendar = app_.calendar_;
    app_.tasks_.push_back(feedFrom<CalendarFeed::Snapshot>(
        [calendar](std::stop_token stop) { return calendar->snapshots().next(std::move(stop)); }, app_.queue_,
        alive,
        [this](CalendarFeed::Snapshot snapshot, std::monostate) { app_.state.applyCalendar(snapshot); }));
}

void LaunchSequence::startCalendar() {
    app_.await(
        [calendar = app_.calendar_] {
            calendar->start();
            return true;
        },
        [](Awaited<bool>& /*started*/) {});
}

void LaunchSequence::startStoreFeeds() {
    std::weak_ptr<void> alive = app_.lifetime_;
    app_.tasks_.push_back(feedFrom<std::vector<Dictation>>(
        openedOnFeedThread<std::vector<Dictation>>(
            [store = app_.store] { return store->observeDictations(); }),
        app_.queue_, alive, [this](std::vector<Dictation> dictations, std::monostate) {
            StartupFeeds::applyDictations(app_.state, std::move(dictations));
        }));
    app_.tasks_.push_back(feedFrom<std::vector<MeetingRow>>(
        openedOnFeedThread<std::vector<MeetingRow>>(
            [store = app_.store] { return store->observeMeetingRows(); }),
        app_.queue_, alive,
        [this](std::vector<MeetingRow> rows, std::monostate) { app_.state.applyMeetingRows(rows); }));
    app_.tasks_.push_back(feedFrom<std::vector<VocabularyEntry>>(
        openedOnFeedThread<std::vector<VocabularyEntry>>(
            [store = app_.store] { return store->observeVocabulary(); }),
        app_.queue_, alive,
        [this](std::vector<VocabularyEntry> entries, std::monostate) { app_.state.applyVocabulary(entries); },
        [](const std::vector<VocabularyEntry>& entries) {
            // Boosting follows the stored vocabulary before the next list is taken.
            SpeechEngine::shared().updateVocabulary(entries);
            return std::monostate();
        }));
}

} // namespace tamsel::app
