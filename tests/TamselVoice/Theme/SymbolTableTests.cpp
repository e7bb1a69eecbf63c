// Every symbol the pages, the sidebar, the chat, the settings and onboarding draw is in the table and
// draws ink when tinted.
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "TamselVoice/Theme/Symbols.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app {
namespace {

TEST(SymbolTableTest, EveryDrawnNameHasATintedSymbol) {
    testing::ensureOffscreenApplication();
    for (const char* name : {"arrow.counterclockwise",
                             "arrow.up",
                             "book.closed",
                             "calendar",
                             "checkmark",
                             "checkmark.circle.fill",
                             "chevron.down",
                             "circle.lefthalf.filled",
                             "doc.on.doc",
                             "ellipsis",
                             "folder",
                             "gearshape",
                             "globe",
                             "house",
                             "info.circle",
                             "keyboard",
                             "magnifyingglass",
                             "mic",
                             "moon",
                             "pencil",
                             "person.crop.circle",
                             "slider.horizontal.3",
                             "sidebar.left",
                             "sparkles",
                             "sun.max",
                             "text.alignleft",
                             "text.bubble",
                             "trash",
                             "video",
                             "waveform",
                             "xmark",
                             "xmark.circle.fill"}) {
        ASSERT_TRUE(Symbols::has(name)) << name;
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ASSERT_TRUE(Symbols::draw(painter, name, QRectF(0, 0, 24, 24), QColor(255, 0, 0))) << name;
        painter.end();
        int inked = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() > 128) {
                    ++inked;
                    EXPECT_EQ(pixel.rgb(), QColor(255, 0, 0).rgb()) << name;
                }
            }
        }
        EXPECT_GT(inked, 12) << name;
    }
    EXPECT_FALSE(Symbols::has("calendar/../calendar"));
}

} // namespace
} // namespace tamsel::app
