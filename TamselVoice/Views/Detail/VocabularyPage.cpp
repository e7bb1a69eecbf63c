/*
 * Shows the vocabulary as an entry row over a list, and keeps the widgets in step with the editor
 * and the app state. What is typed goes straight into `editor_`; adding, retrying, removing and
 * selecting are asked of the editor too, and `render` then copies its answer back into the
 * widgets. `render` builds the list anew, so a row or a pointer to one lasts only until the next
 * run. Handlers that belong to a row or to the keys and change only what is selected, hovered or
 * dismissed go through `renderSoon`, which waits until they have returned.
 */
#include "TamselVoice/Views/Detail/VocabularyPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Detail/VocabularyEditor.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Design/DaylightHeading.h"
#include "TamselVoice/Views/Design/DaylightScroll.h"
#include "TamselVoice/Views/Design/KeyCatcher.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/Design/TeachingEmpty.h"
#include "TamselVoice/Views/Detail/VocabularyRow.h"
#include "TamselVoice/Views/Pages/PageText.h"

namespace tamsel::app {
namespace {

// The divider before every row but the first: 16 in from the leading edge.
class VocabularyDivider : public QWidget {
public:
    explicit VocabularyDivider(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 0, 0, 0);
        row->addWidget(new DaylightRule(this));
    }
};

} // namespace

// Whatever `render` writes to is made before `onChange` and `observeState` are set at the end, so
// neither can reach a widget that does not exist yet.
VocabularyPage::VocabularyPage(AppState& state, decltype(WindowActions::addVocabulary) add,
                               decltype(WindowActions::removeVocabulary) remove, QWidget* parent)
    : QWidget(parent), state_(state),
      editor_(std::make_unique<VocabularyEditor>(std::move(add), std::move(remove))) {
    setObjectName("vocabulary-page");
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop);
    heading_ = new DaylightHeading("Vocabulary", "Names and words Tamsel Voice should spell your way.",
                                   platform::Date::now(), content);
    column->addWidget(heading_);
    column->addWidget(pageLabel("Tamsel fixes these words whenever it hears them.", Fonts::system(13),
                                Palette::t2, content));
    column->addSpacing(18);

    addRow_ = new QWidget(content);
    auto* row = new QHBoxLayout(addRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    term_ = new QLineEdit(addRow_);
    term_->setObjectName("vocabulary-term-field");
    term_->setPlaceholderText("Word or name");
    // Screen readers announce an empty field by its name: the placeholder is not read.
    term_->setAccessibleName("Word or name");
    spoken_ = new QLineEdit(addRow_);
    spoken_->setObjectName("vocabulary-spoken-field");
    spoken_->setPlaceholderText("Sounds like (optional)");
    spoken_->setAccessibleName("Sounds like (optional)");
    add_ = new QPushButton("Add", addRow_);
    add_->setObjectName("vocabulary-add");
    row->addWidget(term_, 1);
    row->addWidget(spoken_, 1);
    row->addWidget(add_);
    column->addWidget(addRow_);
    column->addSpacing(24);
    // `renderFields` follows each change of the term because the Add button's state is asked of
    // the editor, which must have the new text first.
    QObject::connect(term_, &QLineEdit::textChanged, this, [this](const QString& text) {
        editor_->term = text.toStdString();
        renderFields();
    });
    QObject::connect(spoken_, &QLineEdit::textChanged, this,
                     [this](const QString& text) { editor_->spoken = text.toStdString(); });
    // Return goes to `commit` directly, not through the button, so the button's enabled state has
    // no part in it: the editor decides what to do with the text.
    for (QLineEdit* field : {term_, spoken_}) {
        QObject::connect(field, &QLineEdit::returnPressed, this, [this] { commit(); });
    }
    QObject::connect(add_, &QPushButton::clicked, this, [this] { commit(); });

    refusal_ = pageLabel(QString(), Fonts::system(12), Palette::t2, content);
    refusal_->setObjectName("vocabulary-refusal");
    refusal_->setContentsMargins(0, 0, 0, 12);
    column->addWidget(refusal_);
    retry_ = new QPushButton("Try again", content);
    retry_->setObjectName("vocabulary-retry");
    retry_->setFlat(true);
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setFont(Fonts::system(12.5));
    retry_->setStyleSheet(
        "QPushButton { border: none; padding: 0 0 12px 0; color: palette(link); text-align: left; }");
    retry_->hide();
    QObject::connect(retry_, &QPushButton::clicked, this, [this] {
        editor_->retryNotAdded(state_.vocabulary.get());
        render();
    });
    column->addWidget(retry_, 0, Qt::AlignLeft);
    keywordModel_ = pageLabel(QString(), Fonts::system(12), Palette::t2, content);
    keywordModel_->setObjectName("vocabulary-keyword-model");
    keywordModel_->setWordWrap(true);
    keywordModel_->hide();
    keywordModel_->setContentsMargins(0, 0, 0, 12);
    column->addWidget(keywordModel_);
    // One catcher for the page's life, its keys on only while the list has entries: a catcher made with
    // each build of the list would take the keyboard from the emptied term field at every change (a
    // download's progress, the word just added), and the next word typed would go nowhere.
    keys_ = new KeyCatcher(KeyCatcher::Handlers{.isEnabled = false}, content);
    // The catcher is in no layout, so it is put beneath its siblings, where it cannot cover the
    // fields and rows.
    keys_->lower();
    // Holds the list's place between the notices and the count, so a rebuilt list comes back there
    // and not at the end of the column.
    listSlot_ = new QVBoxLayout;
    listSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(listSlot_);
    column->addSpacing(18);
    count_ = pageLabel(QString(), Fonts::system(12.5, QFont::Normal, Fonts::Design::monospaced), Palette::t2,
                       content);
    count_->setObjectName("vocabulary-count");
    column->addWidget(count_);

    scroll_ = new DaylightScroll(SidebarSection::vocabulary, platform::Date::now(), 160, 52, 0, 90, 70,
                                 content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);

    // The guard turns null once the page is destroyed, so a change told after that does nothing.
    editor_->onChange = [guard = QPointer<VocabularyPage>(this)] {
        if (guard) {
            guard->render();
        }
    };
    // `minute` is named only here: `render` takes its date from the clock.
    observeState(this, [this] {
        state_.minute.get();
        state_.vocabulary.get();
        state_.keywordModel.get();
        render();
    });
}

// Defaulted here, where `VocabularyEditor` is a complete type, as deleting it through the
// `unique_ptr` requires.
VocabularyPage::~VocabularyPage() = default;

// Renders at once, without `renderSoon`: the fields and the button that call it are not part of
// the list, so the rebuild does not delete them.
void VocabularyPage::commit() {
    editor_->commit(state_.vocabulary.get());
    render();
}

// Sets a field only when its text differs, which keeps the cursor where the user is typing and
// ends the round trip through `textChanged`. With "Ana" in the field and an empty term in the
// editor, `setText` fires the signal, which stores the empty term and comes back here once; the
// texts now match and it stops.
void VocabularyPage::renderFields() {
    add_->setEnabled(editor_->canAdd());
    if (term_->text().toStdString() != editor_->term) {
        term_->setText(QString::fromStdString(editor_->term));
    }
    if (spoken_->text().toStdString() != editor_->spoken) {
        spoken_->setText(QString::fromStdString(editor_->spoken));
    }
    refusal_->setVisible(editor_->refusal().has_value());
    refusal_->setText(QString::fromStdString(editor_->refusal().value_or(std::string())));
    retry_->setVisible(!editor_->notAdded().empty());
}

void VocabularyPage::render() {
    const platform::Date now = platform::Date::now();
    scroll_->setDate(now);
    heading_->setDate(now);
    renderFields();
    const std::vector<VocabularyEntry> entries = state_.vocabulary.get();
    // Words whose add failed are not counted: three entries and one failed word give `countText` a
    // 3.
    count_->setText(QString::fromStdString(VocabularyEditor::countText(entries.size())));
    const std::optional<std::string> keywordModel =
        VocabularyEditor::keywordModelNotice(entries.size(), state_.keywordModel.get());
    keywordModel_->setVisible(keywordModel.has_value());
    keywordModel_->setText(QString::fromStdString(keywordModel.value_or(std::string())));

    // The list is a plain column, built whole each time.
    delete list_;
    // One failed word is enough for a list, even with no entries. Both branches give `list_` a new
    // widget in place of the one just deleted.
    if (entries.empty() && editor_->notAdded().empty()) {
        keys_->setHandlers(KeyCatcher::Handlers{.isEnabled = false});
        list_ =
            new TeachingEmpty("Teach it a word.",
                              "Add a name the way you spell it. If it sounds different from how it\u2019s "
                              "written, add how it sounds too.",
                              "book.closed", this);
        listSlot_->addWidget(list_);
        return;
    }
    list_ = new QWidget(this);
    list_->setObjectName("vocabulary-list");
    auto* rows = new QVBoxLayout(list_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const VocabularyEntry& entry = entries[index];
        if (index > 0) {
            rows->addWidget(new VocabularyDivider(list_));
        }
        const bool selected = editor_->selection == entry.id;
        // An empty `hovered` equals no id, so with nothing hovered only the selected row is
        // highlighted.
        const bool highlighted = selected || editor_->hovered == entry.id;
        VocabularyRow::Handlers handlers;
        // Copied because `entry` refers into `entries`, which is gone by the time a handler runs.
        const platform::UUID id = entry.id;
        handlers.select = [this, id] {
            if (editor_->selection != id) {
                editor_->selection = id;
                renderSoon();
            }
        };
        handlers.remove = [this, id] { editor_->remove(id); };
        handlers.hover = [this, id](bool inside) {
            // Only a real change asks for a rebuild. A rebuild can put a new row under a resting
            // pointer; its enter gives the same id, `before` equals `hovered`, and no further
            // rebuild follows.
            const std::optional<platform::UUID> before = editor_->hovered;
            if (inside) {
                editor_->hovered = id;
            } else {
                editor_->left(id);
            }
            if (editor_->hovered != before) {
                renderSoon();
            }
        };
        rows->addWidget(new VocabularyRow(entry, highlighted, selected, std::move(handlers), list_));
    }
    // A word whose add failed stays in sight, marked, until Try again adds it or its row lets it go.
    for (const VocabularyEditor::NotAdded& word : editor_->notAdded()) {
        // The count includes dividers: two entries make 3, so the first failed word gets a
        // divider, while with no entries it gets none.
        if (rows->count() > 0) {
            rows->addWidget(new VocabularyDivider(list_));
        }
        VocabularyRow::Handlers handlers;
        // Dismissed by its term, without the suffix shown in the row, since the id made below is
        // new at every build. With no select or hover handler, the row takes no part in the
        // selection.
        handlers.remove = [this, term = word.term] {
            editor_->dismissNotAdded(term);
            renderSoon();
        };
        const VocabularyEntry shown{platform::UUID::random(), word.term + " (not yet added)", word.spoken};
        rows->addWidget(new VocabularyRow(shown, false, false, std::move(handlers), list_));
    }
    KeyCatcher::Handlers handlers;
    // Reads the vocabulary when the key is pressed, not the entries this build was made from.
    handlers.move = [this](KeyCatcher::Direction direction) {
        editor_->move(direction == KeyCatcher::Direction::up ? VocabularyEditor::Direction::up
                                                             : VocabularyEditor::Direction::down,
                      state_.vocabulary.get());
        renderSoon();
    };
    handlers.remove = [this] { editor_->removeSelected(); };
    handlers.cancel = [this] {
        state_.applySelection(std::nullopt);
        state_.refreshHomeSpeech();
    };
    keys_->setHandlers(std::move(handlers));
    listSlot_->addWidget(list_);
}

// Null while the keys are off, though the catcher itself still exists, so a caller must check.
KeyCatcher* VocabularyPage::keyCatcher() const {
    return keys_->handlers().isEnabled ? keys_ : nullptr;
}

// Each call queues its own `render`, which reads the state as it is when it runs. With the page as
// context, Qt drops the call if the page is destroyed first.
void VocabularyPage::renderSoon() {
    // The rows and the key catcher that asked are rebuilt, so not while they are still handling it.
    QMetaObject::invokeMethod(
        this, [this] { render(); }, Qt::QueuedConnection);
}

// Entries first, then failed words, in the order they were built. The pointers hold only until the
// next `render`.
QList<QWidget*> VocabularyPage::rows() const {
    QList<QWidget*> found;
    if (list_) {
        for (QWidget* child : list_->findChildren<QWidget*>("vocabulary-row", Qt::FindDirectChildrenOnly)) {
            found.push_back(child);
        }
    }
    return found;
}

} // namespace tamsel::app
