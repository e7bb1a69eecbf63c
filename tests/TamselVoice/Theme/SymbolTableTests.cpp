// Every symbol the pages, the sidebar, the chat, the settings, the indicator and onboarding draw is in the
// table and draws ink when tinted.
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TamselVoice/State/MainWindow/AboutFacts.h"
#include "TamselVoice/State/Sidebar/SidebarModel.h"
#include "TamselVoice/Theme/Symbols.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app {
namespace {

// Draws `name` tinted red and checks that it inks enough pixels, all in the tint.
void expectTintedSymbol(const std::string& name) {
    // A failed ASSERT leaves only this helper, so the caller goes on to its next name and one run
    // reports every missing symbol. ASSERT also requires the function to return void.
    ASSERT_TRUE(Symbols::has(QString::fromStdString(name))) << name;
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this fill leftover memory could count as
    // ink.
    image.fill(Qt::transparent);
    // Declared after the image so that it is destroyed first, which matters when the ASSERT below
    // returns while painting is still active.
    QPainter painter(&image);
    ASSERT_TRUE(Symbols::draw(painter, QString::fromStdString(name), QRectF(0, 0, 24, 24), QColor(255, 0, 0)))
        << name;
    // Painting has to be finished before the pixels are read back.
    painter.end();
    int inked = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            QColor pixel = image.pixelColor(x, y);
            // Only pixels more than half opaque count, which leaves out faint antialiased edges.
            // The colour check below uses rgb(), which drops alpha, so a pixel of alpha 200 still
            // has to match the pure tint.
            if (pixel.alpha() > 128) {
                ++inked;
                EXPECT_EQ(pixel.rgb(), QColor(255, 0, 0).rgb()) << name;
            }
        }
    }
    // More than 12 of the 576 pixels must be inked, low enough for a thin glyph such as the
    // ellipsis while an empty drawing fails.
    EXPECT_GT(inked, 12) << name;
}

// This list is kept by hand: a name newly drawn by a view is covered only once it is added here,
// unless it comes from the tables read by the test below.
TEST(SymbolTableTest, EveryDrawnNameHasATintedSymbol) {
    testing::ensureOffscreenApplication();
    for (const char* name : {"arrow.counterclockwise",
                             "arrow.up",
                             "arrow.up.right",
                             "book.closed",
                             "calendar",
                             "checkmark",
                             "checkmark.circle.fill",
                             "chevron.down",
                             "chevron.left",
                             "circle.lefthalf.filled",
                             "doc.on.doc",
                             "ellipsis",
                             "exclamationmark.circle",
                             "folder",
                             "gearshape",
                             "globe",
                             "hourglass",
                             "house",
                             "info.circle",
                             "keyboard",
                             "magnifyingglass",
                             "mic",
                             "moon",
                             "pencil",
                             "person.2.fill",
                             "person.crop.circle",
                             "progress.indicator",
                             "slider.horizontal.3",
                             "sidebar.left",
                             "sparkle",
                             "sparkles",
                             "sun.max",
                             "text.alignleft",
                             "text.bubble",
                             "text.cursor",
                             "trash",
                             "video",
                             "waveform",
                             "xmark",
                             "xmark.circle.fill"}) {
        expectTintedSymbol(name);
    }
    // The name would lead back to "calendar" if it were resolved as a path. It must be refused, so
    // a name counts only when it matches as written.
    EXPECT_FALSE(Symbols::has("calendar/../calendar"));
}

// The names the state's tables hand the views, so a row added there cannot draw a blank gap.
TEST(SymbolTableTest, EveryNameTheTablesGiveTheViewsHasASymbol) {
    testing::ensureOffscreenApplication();
    // The names are copied out first, so they do not depend on how long the tables' returned rows
    // live. A name used by several rows is simply checked again.
    std::vector<std::string> names;
    for (const AboutFacts::Group& group : AboutFacts::groups()) {
        names.push_back(group.symbol);
    }
    for (const SidebarModel::SectionRow& row : SidebarModel::sectionRows()) {
        names.push_back(row.symbol);
    }
    // The about row comes from its own function, so the loop over the section rows is not relied
    // on to include it.
    names.push_back(SidebarModel::aboutRow().symbol);
    for (const std::string& name : names) {
        expectTintedSymbol(name);
    }
}

} // namespace
} // namespace tamsel::app
