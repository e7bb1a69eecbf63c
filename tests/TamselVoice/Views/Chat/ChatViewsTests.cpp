// The meeting chat's widgets offscreen over a real UI state: the ask bar's send rule, answers built run
// by run with chips that reach only the row's handler, the answers sheet's rows, and the workspace's
// sheet size, Escape and sending.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include "Platform/Desktop/ReduceMotion.h"
#include "TamselVoice/State/Chat/ChatSession.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Chat/ChatAnswerText.h"
#include "TamselVoice/Views/Chat/ChatBar.h"
#include "TamselVoice/Views/Chat/ChatSheet.h"
#include "TamselVoice/Views/Chat/ChatWorkspace.h"
#include "TamselVoice/Views/Design/SymbolButton.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app::testing {
namespace {

// Runs the event loop several times, because handling one event can post others, such as a layout
// after a state change. It doesn't wait for time to pass, so results that arrive later need
// settleUntil around it.
void chatSettle() {
    for (int turn = 0; turn < 5; ++turn) {
        QApplication::processEvents();
    }
}

// Collects the texts a user could read under root. isVisibleTo leaves out labels that are hidden
// themselves or sit in a hidden part, and it works even if root isn't on screen.
QStringList chatLabels(const QWidget& root) {
    QStringList texts;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&root)) {
            texts << label->text();
        }
    }
    return texts;
}

// A focusable widget that keeps the keys it is given.
class ChatKeyRecorder : public QWidget {
public:
    ChatKeyRecorder() { setFocusPolicy(Qt::StrongFocus); }
    std::vector<int> keys;

protected:
    // The base class isn't called, because it would ignore the key and let it travel on to the
    // parent. An empty list therefore shows that a key sent to this widget's window was taken
    // before it got here.
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

class ChatViewsTest : public AppStateTest {
protected:
    ChatViewsTest() {
        ensureOffscreenApplication();
        // With reduced motion forced on, the tests check end states and not frames of an
        // animation. The setting is process-wide, so the destructor has to give it back.
        platform::ReduceMotion::setOverride(true);
    }
    ~ChatViewsTest() override { platform::ReduceMotion::setOverride(std::nullopt); }
};

TEST_F(ChatViewsTest, TheBarShowsItsTopRowOnlyWhenLiveOrWithAThreadAndLocksWhilePending) {
    int submits = 0;
    // Only the third handler, submit, is set; this test uses none of the others.
    ChatBar bar(false, {{}, {}, [&] { ++submits; }, {}});
    bar.resize(600, 120);
    bar.show();
    EXPECT_FALSE(bar.topRow()->isVisible());

    // The values are, in order: live, pending, number of answers, whether there is a thread, and
    // the question text.
    bar.setFields({true, false, 0, false, {}});
    EXPECT_TRUE(bar.catchUpButton()->isVisible());
    EXPECT_FALSE(bar.reopenButton()->isVisible());
    bar.setFields({false, false, 1, true, {}});
    EXPECT_FALSE(bar.catchUpButton()->isVisible());
    EXPECT_EQ(bar.reopenButton()->text(), "1 answer");
    EXPECT_EQ(bar.reopenButton()->accessibleName(), "Reopen meeting answers");
    // The thread flag alone decides that the button shows, so a thread still without answers reads
    // "0 answers". Only a count of 1 takes the singular.
    bar.setFields({false, false, 0, true, {}});
    EXPECT_EQ(bar.reopenButton()->text(), "0 answers");

    struct SendCase {
        const char* name;
        bool pending;
        QString question;
        bool enabled;
    };
    // The limit is 500 UTF-16 units, counted before trimming: a space and 500 letters make 501 and
    // are refused, although the trimmed text would fit. A question of spaces and line breaks
    // counts as empty.
    const SendCase cases[] = {
        {"a question", false, "Who owns it?", true},
        {"blank", false, " \n ", false},
        {"500 units", false, QString(500, 'a'), true},
        {"501 units", false, QString(501, 'a'), false},
        {"a space before 500 units", false, " " + QString(500, 'a'), false},
        {"pending", true, "Who owns it?", false},
    };
    for (const SendCase& item : cases) {
        bar.setFields({true, item.pending, 2, true, item.question});
        EXPECT_EQ(bar.sendButton()->isEnabled(), item.enabled) << item.name;
        EXPECT_EQ(bar.field()->isEnabled(), !item.pending) << item.name;
        EXPECT_EQ(bar.catchUpButton()->isEnabled(), !item.pending) << item.name;
        // Reopen stays enabled while a question is pending, so the earlier answers can still be
        // read.
        EXPECT_TRUE(bar.reopenButton()->isEnabled()) << item.name;
    }

    // Return sends only what the button would.
    bar.setFields({false, false, 0, false, " "});
    QTest::keyClick(bar.field(), Qt::Key_Return);
    EXPECT_EQ(submits, 0);
    bar.setFields({false, false, 0, false, "Who owns it?"});
    QTest::keyClick(bar.field(), Qt::Key_Return);
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(bar.field()->placeholderText(), QString::fromUtf8("Ask about this meeting\u2026"));
    EXPECT_EQ(bar.field()->objectName(), "meeting-ask-field");
}

TEST_F(ChatViewsTest, TheCompactBarUsesItsSmallerSizes) {
    // Empty handlers are enough, because nothing is clicked. The compact form is one pixel smaller
    // in both places: 12 against 13 and 13 against 14.
    ChatBar compact(true, {});
    ChatBar full(false, {});
    EXPECT_DOUBLE_EQ(Fonts::pixelSize(compact.reopenButton()->look().font), 12);
    EXPECT_DOUBLE_EQ(Fonts::pixelSize(full.reopenButton()->look().font), 13);
    EXPECT_DOUBLE_EQ(Fonts::pixelSize(compact.field()->font()), 13);
    EXPECT_DOUBLE_EQ(Fonts::pixelSize(full.field()->font()), 14);
}

// Five passage citations, "P1" to "P5".
std::shared_ptr<const std::vector<ChatCitation>> fiveCitations() {
    // Filled through a mutable pointer and handed out as const: links name a citation by its
    // index, so the list must not change afterwards.
    auto list = std::make_shared<std::vector<ChatCitation>>();
    for (int number = 1; number <= 5; ++number) {
        // The moment is in milliseconds, so P1 lies at 1000, the 0:01 that the chip's text shows.
        list->push_back({"P" + std::to_string(number), ChatCitation::Source::passage,
                         platform::UUID::random(), "Weekly sync", 1000 * number});
    }
    return list;
}

TEST_F(ChatViewsTest, AnAnswerIsBuiltRunByRunAndOnlyItsOwnCitationLinksReachCite) {
    const auto citations = fiveCitations();
    std::vector<std::string> cited;
    // Each run is a text with an optional index into the citations. Only the middle one has an
    // index, 0, and so becomes a chip.
    ChatAnswerText text({{"We agreed\u00A0", {}}, {"Weekly sync \u00B7 0:01", 0}, {" **x**", {}}}, citations,
                        false, [&](const ChatCitation& citation) { cited.push_back(citation.marker); });
    // With either of these on, a QTextBrowser would act on a clicked link itself, by loading it or
    // handing it to the desktop.
    EXPECT_FALSE(text.openLinks());
    EXPECT_FALSE(text.openExternalLinks());
    EXPECT_TRUE(text.isReadOnly());
    // Asterisks stay as typed: the document is not markdown.
    EXPECT_EQ(text.document()->toRawText().toStdString(), "We agreed\u00A0Weekly sync \u00B7 0:01 **x**");

    std::vector<std::pair<QString, QString>> anchors;
    // A fragment is a stretch of text in one format, so the loop tells the chip, an anchor at 12
    // pixels, from the text around it at 15.
    for (QTextBlock::iterator it = text.document()->begin().begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.charFormat().isAnchor()) {
            anchors.emplace_back(fragment.text(), fragment.charFormat().anchorHref());
            EXPECT_DOUBLE_EQ(Fonts::pixelSize(fragment.charFormat().font()), 12);
        } else {
            EXPECT_DOUBLE_EQ(Fonts::pixelSize(fragment.charFormat().font()), 15);
        }
    }
    ASSERT_EQ(anchors.size(), 1U);
    EXPECT_EQ(anchors[0].first.toStdString(), "Weekly sync \u00B7 0:01");
    // The link holds only the index, so the citation itself is looked up in the list when the link
    // is opened.
    EXPECT_EQ(anchors[0].second, "tamsel-chat://citation/0");

    // Only index 0 has a chip in this text, yet all five work: an index is checked against the
    // citation list and not against the chips drawn.
    for (int index = 0; index < 5; ++index) {
        EXPECT_TRUE(text.openLink(QUrl(QString("tamsel-chat://citation/%1").arg(index))));
    }
    EXPECT_EQ(cited, (std::vector<std::string>{"P1", "P2", "P3", "P4", "P5"}));
    // One wrong part each: an index just past the last one, another host, an index that isn't a
    // number, and a foreign scheme.
    for (const char* dropped :
         {"tamsel-chat://citation/5", "tamsel-chat://other/0", "tamsel-chat://citation/x", "https://x.org"}) {
        EXPECT_FALSE(text.openLink(QUrl(dropped))) << dropped;
    }
    EXPECT_EQ(cited.size(), 5U);

    // A click on the chip goes through the browser's anchor signal to the handler, and nothing is opened.
    text.resize(400, 60);
    // The text has to be laid out before cursorRect can give a real place to click.
    text.show();
    chatSettle();
    QTextCursor onChip(text.document());
    // "We agreed" and the no-break space take ten characters, so the chip starts at position 10
    // and 12 lies inside it.
    onChip.setPosition(12);
    const QPoint point = text.cursorRect(onChip).center();
    // cursorRect answers in viewport coordinates, so the click goes to the viewport and not to the
    // widget around it.
    QTest::mouseClick(text.viewport(), Qt::LeftButton, {}, point);
    chatSettle();
    EXPECT_EQ(cited.size(), 6U);
    EXPECT_EQ(cited.back(), "P1");
    // The source would be set if the browser had moved to the link.
    EXPECT_TRUE(text.source().isEmpty());
}

// Makes a row directly in the wanted state, without sending or answering anything. Leaving out the
// answer gives a row without one, as for pending and failed questions.
MeetingChat chatRow(const platform::UUID& meeting, MeetingChat::Kind kind, std::string question,
                    MeetingChat::State state, std::optional<std::string> answer = std::nullopt) {
    MeetingChat row = MeetingChat::make(meeting, kind, std::move(question), std::nullopt, 0);
    row.state = state;
    row.answer = std::move(answer);
    return row;
}

TEST_F(ChatViewsTest, TheSheetListsEachExchangeWithItsStateAndReportsItsHeightOnChange) {
    Meeting meeting;
    meeting.id = platform::UUID::random();
    meeting.title = "Weekly sync";
    MeetingChat catchUp = chatRow(meeting.id, MeetingChat::Kind::catchUp, "", MeetingChat::State::answered,
                                  "Line one\n\n- item [notes]\n* other\n-item");
    // 90000 ms is 1:30, the source of the "Since 1:30" label below.
    catchUp.sinceMs = 90000;
    const MeetingChat waiting =
        chatRow(meeting.id, MeetingChat::Kind::question, "Next?", MeetingChat::State::pending);
    const MeetingChat failed =
        chatRow(meeting.id, MeetingChat::Kind::question, "Who?", MeetingChat::State::failed);
    std::vector<double> heights;
    std::vector<std::string> retried;
    // The third handler receives the row to retry, the fourth the height of the thread.
    ChatSheet sheet(false, {{},
                            {},
                            [&](const MeetingChat& row) { retried.push_back(row.question); },
                            [&](double height) { heights.push_back(height); }});
    sheet.resize(600, 500);
    sheet.show();
    sheet.setContent({{catchUp, waiting, failed}, false, std::nullopt, meeting, {}});
    chatSettle();

    // The sheet is drawn on its own background, white in the light appearance, with its top corners round.
    // (Drawn alone, without the shadow it casts on what lies behind it.)
    sheet.graphicsEffect()->setEnabled(false);
    const QImage picture = renderedWidget(sheet);
    sheet.graphicsEffect()->setEnabled(true);
    EXPECT_TRUE(colorsNear(picture.pixelColor(300, 20), QColor(Qt::white)));
    // A fully transparent pixel just inside the corner shows that the rounding is cut out and not
    // painted over.
    EXPECT_EQ(picture.pixelColor(1, 1).alpha(), 0);
    EXPECT_TRUE(sheet.fadesTop());

    const QStringList labels = chatLabels(sheet);
    EXPECT_TRUE(labels.contains("Answers"));
    EXPECT_TRUE(labels.contains("Catch me up"));
    EXPECT_TRUE(labels.contains("Since 1:30"));
    EXPECT_TRUE(labels.contains(QString::fromUtf8("Thinking\u2026")));
    EXPECT_TRUE(labels.contains("Couldn't get an answer."));
    EXPECT_EQ(sheet.findChildren<QLabel*>("chat-answer-bullet").size(), 2);
    QStringList lines;
    for (const ChatAnswerText* line : sheet.findChildren<ChatAnswerText*>()) {
        lines << line->toPlainText();
    }
    // The blank line makes no row. "- " and "* " start bullets and are removed, while "-item" has
    // no space after the dash and stays text. "[notes]" turns into the chip "Your notes".
    EXPECT_EQ(lines, (QStringList{"Line one", "item Your notes", "other", "-item"}));

    auto* retry = sheet.findChild<QAbstractButton*>("chat-row-retry");
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isEnabled());
    QTest::mouseClick(retry, Qt::LeftButton);
    // Of the three rows only the failed one offers a retry, and the handler gets that very row.
    EXPECT_EQ(retried, std::vector<std::string>{"Who?"});
    ASSERT_FALSE(heights.empty());
    // The same content set again must not report a height, so the count is taken before and
    // compared after.
    const std::size_t told = heights.size();
    sheet.setContent({{catchUp, waiting, failed}, false, std::nullopt, meeting, {}});
    chatSettle();
    EXPECT_EQ(heights.size(), told);

    // The second value locks the retry: the button is still there, but disabled.
    sheet.setContent({{failed}, true, std::nullopt, meeting, {}});
    chatSettle();
    EXPECT_FALSE(sheet.findChild<QAbstractButton*>("chat-row-retry")->isEnabled());
    // With the row's own id as the third value the retry button is gone, not just disabled.
    sheet.setContent({{failed}, false, failed.id, meeting, {}});
    chatSettle();
    EXPECT_EQ(sheet.findChild<QAbstractButton*>("chat-row-retry"), nullptr);
    EXPECT_GT(heights.size(), told);
}

// Fixture with a real window around a ChatWorkspace and a content widget that records keys.
// Sending is replaced: the kind and text are noted and the pending completion is kept, so the test
// decides when it runs. The second completion is dropped, so no send ever finishes here.
class ChatWorkspaceTest : public ChatViewsTest {
protected:
    ChatWorkspaceTest() {
        state_.sendMeetingChat = [this](const platform::UUID&, MeetingChat::Kind kind,
                                        const std::string& text, const std::optional<platform::UUID>&,
                                        Completion pending, Completion) {
            sent_.emplace_back(kind, text);
            pending_ = std::move(pending);
        };
        window_.resize(900, 700);
        // Without margins, the positions and sizes the tests check are the workspace's own.
        layout_->setContentsMargins(0, 0, 0, 0);
        content_->setFocusPolicy(Qt::StrongFocus);
    }

    // Inserts a meeting and shows a workspace for it. Call it before using meeting_.id, which is
    // filled in here. Compact is the notepad's form, otherwise the page's.
    ChatWorkspace* makeWorkspace(bool compact) {
        meeting_ = insertedMeeting();
        auto* workspace = new ChatWorkspace(state_, meeting_, {}, compact, std::nullopt, content_, &window_);
        layout_->addWidget(workspace);
        window_.show();
        // Escape is matched to a window by this number, so the state has to know which window
        // holds the page's chat.
        state_.pageChatWindowNumber = std::int64_t(window_.winId());
        chatSettle();
        return workspace;
    }

    // Made before the widgets below.
    struct OffscreenApplication {
        OffscreenApplication() { ensureOffscreenApplication(); }
    } application_;
    QWidget window_;
    // Belongs to window_ and must be declared after it, because members are initialised in the
    // order of their declaration.
    QVBoxLayout* layout_ = new QVBoxLayout(&window_);
    ChatKeyRecorder* content_ = new ChatKeyRecorder();
    Meeting meeting_;
    std::vector<std::pair<MeetingChat::Kind, std::string>> sent_;
    Completion pending_;
};

TEST_F(ChatWorkspaceTest, TheSheetTakesItsHeightFromTheAreaAndTheMeasuredThread) {
    ChatWorkspace* workspace = makeWorkspace(false);
    // False as the second argument picks the page's panel, the one pageChatOpen stands for; the
    // notepad has its own flag.
    state_.setChatOpen(true, false);
    chatSettle();
    ASSERT_TRUE(workspace->sheet()->isVisible());
    EXPECT_TRUE(workspace->scrim()->isVisible());
    const int area = workspace->contentArea()->height();
    ASSERT_GT(area, 300);
    // Eight pixels of the area always stay free above the sheet. Below that limit the session's
    // height counts, with its fraction cut off.
    EXPECT_EQ(workspace->sheet()->height(), std::min(area - 8, int(workspace->session()->sheetHeight(area))));
    // The full form keeps the page's column: the leading inset, at most 720 wide.
    EXPECT_EQ(workspace->sheet()->x(), 68);
    // 900 - 68 - 48 leaves 784, so the limit of 720 decides here.
    EXPECT_EQ(workspace->sheet()->width(), std::min(720, 900 - 68 - 48));

    // Leaves exactly 100 pixels for the content, too few for the thread, so the area's limit takes
    // over: 100 - 8 = 92, starting at y = 8.
    window_.resize(900, workspace->footer()->height() + 100);
    chatSettle();
    EXPECT_EQ(workspace->contentArea()->height(), 100);
    EXPECT_EQ(workspace->sheet()->height(), 92);
    EXPECT_EQ(workspace->sheet()->y(), 8);
}

TEST_F(ChatWorkspaceTest, EscapeClosesThePanelOnlyInItsOwnWindowAndOneMonitorStays) {
    ChatWorkspace* workspace = makeWorkspace(false);
    QWidget other;
    auto* notepadField = new ChatKeyRecorder();
    (new QVBoxLayout(&other))->addWidget(notepadField);
    other.resize(200, 100);
    other.show();
    state_.notepadChatWindowNumber = std::int64_t(other.winId());
    chatSettle();

    state_.setChatOpen(true, false);
    chatSettle();
    EXPECT_TRUE(workspace->escapeMonitorInstalled());
    // The notepad has the key focus: the main window's panel stays and the key goes on.
    QTest::keyClick(other.windowHandle(), Qt::Key_Escape);
    chatSettle();
    EXPECT_TRUE(state_.pageChatOpen.get());
    // The key must also arrive: a monitor that stayed quiet but swallowed it would take Escape
    // away from the other window.
    EXPECT_EQ(notepadField->keys, std::vector<int>{Qt::Key_Escape});

    content_->setFocus();
    QTest::keyClick(window_.windowHandle(), Qt::Key_Escape);
    chatSettle();
    EXPECT_FALSE(state_.pageChatOpen.get());
    // The content had the focus and still got nothing, so the monitor consumed the key that closed
    // the panel.
    EXPECT_TRUE(content_->keys.empty());
    EXPECT_FALSE(workspace->escapeMonitorInstalled());

    // Closed and opened again: still one monitor, and none once closed, so Escape then reaches the page.
    state_.setChatOpen(true, false);
    chatSettle();
    state_.setChatOpen(false, false);
    chatSettle();
    state_.setChatOpen(true, false);
    chatSettle();
    QTest::keyClick(window_.windowHandle(), Qt::Key_Escape);
    chatSettle();
    EXPECT_FALSE(state_.pageChatOpen.get());
    EXPECT_TRUE(content_->keys.empty());
    QTest::keyClick(window_.windowHandle(), Qt::Key_Escape);
    // One entry after three presses in this window: the first two each closed a panel and went no
    // further.
    EXPECT_EQ(content_->keys, std::vector<int>{Qt::Key_Escape});
}

// The panel is opened before the workspace exists, so there is no later change to react to; the
// workspace must read the state when it is shown. Hiding removes the monitor although the panel is
// still open in the state.
TEST_F(ChatWorkspaceTest, AnOpenPanelInstallsTheMonitorWhenTheWorkspaceComesOnScreen) {
    state_.setChatOpen(true, false);
    ChatWorkspace* workspace = makeWorkspace(false);
    EXPECT_TRUE(workspace->escapeMonitorInstalled());
    window_.hide();
    EXPECT_FALSE(workspace->escapeMonitorInstalled());
}

TEST_F(ChatWorkspaceTest, TheBarSendsTheTrimmedQuestionAndTheFieldEmptiesOnceItIsPending) {
    ChatWorkspace* workspace = makeWorkspace(true);
    QLineEdit* field = workspace->bar()->field();
    field->setFocus();
    QTest::keyClicks(field, "  Who owns it? ");
    QTest::mouseClick(workspace->bar()->sendButton(), Qt::LeftButton);
    ASSERT_EQ(sent_.size(), 1U);
    // Two leading spaces and one trailing space are gone from what is sent.
    EXPECT_EQ(sent_[0].second, "Who owns it?");
    // Checked before the events are processed: sending opens the panel at once, and in the compact
    // form it is the notepad's.
    EXPECT_TRUE(state_.notepadChatOpen.get());
    chatSettle();
    EXPECT_TRUE(workspace->sheet()->isVisible());
    EXPECT_EQ(workspace->sheet()->x(), 25);
    // Runs the kept completion by hand. The field is empty as soon as it returns, with no turn of
    // the event loop between.
    pending_();
    EXPECT_EQ(field->text(), "");
}

TEST_F(ChatWorkspaceTest, TheSaveNoticeShowsTheMessageAndRetrySavingOnlyForAnUnsavedAnswer) {
    ChatWorkspace* workspace = makeWorkspace(false);
    // Both pointers are used to the end of the test, which works because the workspace hides and
    // shows these widgets instead of building them anew.
    auto* notice = workspace->findChild<QLabel*>("meeting-chat-save-error");
    auto* retry = workspace->findChild<QAbstractButton*>("meeting-chat-save-retry");
    const MeetingChat unsaved =
        chatRow(meeting_.id, MeetingChat::Kind::question, "Q?", MeetingChat::State::answered, "A.");
    state_.unsavedChat.set({{meeting_.id, unsaved}});
    chatSettle();
    // An unsaved answer alone shows nothing; the notice needs a message.
    EXPECT_FALSE(notice->isVisible());
    state_.chatSaveError.set({{meeting_.id, "Couldn't save the answer."}});
    chatSettle();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), "Couldn't save the answer.");
    EXPECT_TRUE(retry->isVisible());
    // While the meeting has a request pending, the retry stays in view but can't be pressed.
    state_.chatPending.set({meeting_.id});
    chatSettle();
    EXPECT_FALSE(retry->isEnabled());
    state_.unsavedChat.set({});
    chatSettle();
    // The message outlives the unsaved answer, and only the retry goes, since there is nothing
    // left to save.
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(retry->isVisible());
}

TEST_F(ChatWorkspaceTest, TheRowsFollowTheStoreAndAChipClosesThePanelAndOpensTheMoment) {
    ChatWorkspace* workspace = makeWorkspace(false);
    MeetingChat answered = chatRow(meeting_.id, MeetingChat::Kind::question, "Where are the notes?",
                                   MeetingChat::State::answered, "In [notes].");
    store_->insertChat(answered, std::nullopt);
    store_->updateChat(answered);
    // The row is inserted and then updated, so the sheet may show an earlier state for a moment.
    // The wait checks the state as well as the count.
    ASSERT_TRUE(settleUntil([&] {
        chatSettle();
        const auto& rows = workspace->sheet()->content().rows;
        return rows.size() == 1 && rows[0].state == MeetingChat::State::answered;
    }));
    EXPECT_EQ(workspace->bar()->reopenButton()->text(), "1 answer");
    QTest::mouseClick(workspace->bar()->reopenButton(), Qt::LeftButton);
    chatSettle();
    ASSERT_TRUE(workspace->sheet()->isVisible());
    // The sheet builds its rows as it lays them out, which a busy machine may not have done yet.
    ChatAnswerText* text = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        chatSettle();
        text = workspace->sheet()->findChild<ChatAnswerText*>();
        return text != nullptr;
    }));
    // "[notes]" is the answer's only citation, so it has index 0. Opening the link directly avoids
    // having to find the chip's place on screen.
    EXPECT_TRUE(text->openLink(QUrl("tamsel-chat://citation/0")));
    chatSettle();
    EXPECT_FALSE(state_.pageChatOpen.get());
    EXPECT_EQ(state_.pageTab.get(), PageTab::notes);
    EXPECT_EQ(state_.selection.get(), WindowSelection::meeting(meeting_.id));
}

} // namespace
} // namespace tamsel::app::testing
