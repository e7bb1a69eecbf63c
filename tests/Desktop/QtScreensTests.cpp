/*
 * Runs a Qt application on the offscreen platform, which needs no display server, and compares
 * what QtScreens reports with Qt's own primary screen. The platform is set before QGuiApplication
 * is built, because Qt chooses it there. The first screen listed must sit at the origin and equal
 * mainScreen().
 */
#include "Platform/Desktop/QtScreens.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <gtest/gtest.h>

#include "tests/Support/ScopedEnvironment.h"

namespace platform {
namespace {

TEST(QtScreensTest, TheOffscreenDisplayIsThePrimaryWithoutANotch) {
    tamsel::testing::ScopedEnvironment environment;
    environment.set("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "qt-screens-test";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);

    QtScreens screens;
    const std::vector<ScreenInfo> list = screens.screens();
    ASSERT_FALSE(list.empty());
    const QRect geometry = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(list.front().frame,
              (Rect{0, 0, static_cast<double>(geometry.width()), static_cast<double>(geometry.height())}));
    EXPECT_TRUE(list.front().displayNumber);
    EXPECT_EQ(list.front().safeTop, 0);
    EXPECT_FALSE(list.front().auxiliaryTopLeftArea);
    EXPECT_EQ(screens.mainScreen(), list.front());
}

} // namespace
} // namespace platform
