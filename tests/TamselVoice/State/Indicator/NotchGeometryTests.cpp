/*
 * Checks the rectangles that NotchGeometry::make derives from a screen, its top inset and the free
 * areas on either side of a notch, and which inputs it refuses. Screen rectangles have their
 * origin at the bottom left with y growing upwards, while local() gives positions inside the panel
 * from its top left. The last test compares placements built on such geometries.
 */
#include "TamselVoice/State/Indicator/NotchGeometry.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

using platform::Rect;

const Rect notchScreen{0, 0, 1512, 982};
// Both areas touch the top of the screen: 950 + 32 = 982. The gap between them, from 662 to 850,
// is the notch.
const Rect notchLeftArea{0, 950, 662, 32};
const Rect notchRightArea{850, 950, 662, 32};

TEST(NotchGeometryTests, ANotchedDisplayGivesCameraWingsSilhouetteAndPanel) {
    const auto geometry = NotchGeometry::make(notchScreen, 32, notchLeftArea, notchRightArea);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->camera, (Rect{662, 950, 188, 32}));
    EXPECT_EQ(geometry->leftWing, (Rect{614, 950, 48, 32}));
    EXPECT_EQ(geometry->rightWing, (Rect{850, 950, 48, 32}));
    // The camera plus 48 on either side, and 2 points lower: x = 662 - 48 = 614, width = 188 + 2 *
    // 48 = 284, y = 950 - 2 = 948.
    EXPECT_EQ(geometry->silhouette, (Rect{614, 948, 284, 34}));
    EXPECT_EQ(geometry->panelFrame, (Rect{614, 948, 284, 34}));
    EXPECT_EQ(geometry->local(geometry->silhouette), (Rect{0, 0, 284, 34}));
    // x = 662 - 614 = 48, and y is 0 because the camera and the panel share their top edge.
    EXPECT_EQ(geometry->local(geometry->camera), (Rect{48, 0, 188, 32}));
    EXPECT_EQ(geometry->local(geometry->rightWing), (Rect{236, 0, 48, 32}));
}

TEST(NotchGeometryTests, FractionalAreasGiveAPanelOfWholePoints) {
    const auto geometry = NotchGeometry::make(notchScreen, 32.5, Rect{0, 949.5, 661.25, 32.5},
                                              Rect{850.75, 949.5, 661.25, 32.5});
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->camera, (Rect{661.25, 949.5, 189.5, 32.5}));
    EXPECT_EQ(geometry->silhouette, (Rect{613.25, 947.5, 285.5, 34.5}));
    // The edges are rounded outwards: left 613.25 to 613, right 898.75 to 899, bottom 947.5 to
    // 947, with the top at 982. So the panel covers the whole silhouette.
    EXPECT_EQ(geometry->panelFrame, (Rect{613, 947, 286, 35}));
}

TEST(NotchGeometryTests, ASecondaryDisplayKeepsGlobalCoordinates) {
    const auto geometry = NotchGeometry::make(Rect{1512, -200, 1512, 982}, 32, Rect{1512, 750, 662, 32},
                                              Rect{2362, 750, 662, 32});
    ASSERT_TRUE(geometry);
    // 2174 is 1512 + 662, the left area's right edge, so no screen origin is subtracted.
    EXPECT_EQ(geometry->camera, (Rect{2174, 750, 188, 32}));
    EXPECT_EQ(geometry->silhouette, (Rect{2126, 748, 284, 34}));
}

TEST(NotchGeometryTests, OnlyAUsableNotchGivesAGeometry) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct NotchCase {
        std::string name;
        Rect screen;
        double safeTop;
        std::optional<Rect> left;
        std::optional<Rect> right;
        bool accepted;
    };
    // The pairs on either side of a limit show where it lies: an inset of 22 and an area 48 wide
    // are taken, and a height off by less than 1 passes. 48 points are what a wing needs. NaN and
    // infinite values are refused rather than carried into the rectangles.
    const NotchCase cases[] = {
        {"no areas", notchScreen, 32, std::nullopt, std::nullopt, false},
        {"no right area", notchScreen, 32, notchLeftArea, std::nullopt, false},
        {"no inset", notchScreen, 0, notchLeftArea, notchRightArea, false},
        {"inset 22 taken", notchScreen, 22, Rect{0, 960, 662, 22}, Rect{850, 960, 662, 22}, true},
        {"inset 21.9 refused", notchScreen, 21.9, Rect{0, 960.1, 662, 21.9}, Rect{850, 960.1, 662, 21.9},
         false},
        {"inset as tall as the screen", Rect{0, 0, 1512, 32}, 32, Rect{0, 0, 662, 32}, Rect{850, 0, 662, 32},
         false},
        {"area 48 wide taken", notchScreen, 32, Rect{614, 950, 48, 32}, notchRightArea, true},
        {"area 47.9 wide refused", notchScreen, 32, Rect{614.1, 950, 47.9, 32}, notchRightArea, false},
        {"touching areas", notchScreen, 32, Rect{0, 950, 850, 32}, notchRightArea, false},
        {"left area outside the screen", notchScreen, 32, Rect{-1, 950, 663, 32}, notchRightArea, false},
        {"right area outside the screen", notchScreen, 32, notchLeftArea, Rect{850, 950, 663, 32}, false},
        {"area a point below the top", notchScreen, 32, Rect{0, 949, 662, 32}, notchRightArea, false},
        {"height off by 0.9", notchScreen, 32, Rect{0, 950.9, 662, 31.1}, notchRightArea, true},
        {"height off by 1", notchScreen, 32, Rect{0, 951, 662, 31}, notchRightArea, false},
        {"zero-width screen", Rect{0, 0, 0, 982}, 32, notchLeftArea, notchRightArea, false},
        {"NaN inset", notchScreen, nan, notchLeftArea, notchRightArea, false},
        {"NaN area width", notchScreen, 32, Rect{0, 950, nan, 32}, notchRightArea, false},
        {"infinite screen height", Rect{0, 0, 1512, infinity}, 32, notchLeftArea, notchRightArea, false},
    };
    for (const NotchCase& item : cases) {
        EXPECT_EQ(NotchGeometry::make(item.screen, item.safeTop, item.left, item.right).has_value(),
                  item.accepted)
            << item.name;
    }
}

TEST(NotchGeometryTests, PlacementsCompareByCaseAndGeometry) {
    const auto geometry = *NotchGeometry::make(notchScreen, 32, notchLeftArea, notchRightArea);
    NotchGeometry moved = geometry;
    // One changed rectangle is enough to make two notch placements unequal.
    moved.camera.x += 1;
    EXPECT_EQ(IndicatorPlacement::bottom(), IndicatorPlacement::bottom());
    EXPECT_EQ(IndicatorPlacement::notch(geometry), IndicatorPlacement::notch(geometry));
    EXPECT_NE(IndicatorPlacement::notch(geometry), IndicatorPlacement::notch(moved));
    EXPECT_NE(IndicatorPlacement::notch(geometry), IndicatorPlacement::bottom());
    EXPECT_EQ(IndicatorPlacement::bottom().notchGeometry(), nullptr);
}

} // namespace
} // namespace tamsel::app
