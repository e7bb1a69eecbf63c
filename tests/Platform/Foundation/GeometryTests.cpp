/*
 * Checks rectangle arithmetic on doubles: overlap, rounding out to whole units, and whether a
 * point lies inside. An overlap without area is the null rectangle, which stays null through
 * further operations.
 */
#include "Platform/Foundation/Geometry.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(GeometryTests, IntersectionIsNullWhenRectanglesOnlyTouchOrLieApart) {
    const Rect a{0, 0, 100, 100};
    // The overlap runs from 50 to 100 in x and from 60 to 100 in y, hence the size 50 by 40.
    EXPECT_EQ(a.intersection({50, 60, 100, 100}), (Rect{50, 60, 50, 40}));
    EXPECT_TRUE(a.intersection({100, 0, 10, 10}).isNull());
    EXPECT_TRUE(a.intersection({0, 200, 10, 10}).isNull());
    EXPECT_TRUE(a.intersection(Rect::null()).isNull());
    // Comparisons with NaN are false, so the overlap test has to be written so that this case ends
    // in null.
    EXPECT_TRUE(a.intersection({std::nan(""), 0, 10, 10}).isNull());
    EXPECT_FALSE(a.intersects({100, 0, 10, 10}));
    EXPECT_TRUE(a.intersects({99.5, 0, 10, 10}));
    // A negative size reaches to the other side of the origin.
    EXPECT_EQ(a.intersection({20, 20, -10, -10}), (Rect{10, 10, 10, 10}));
    EXPECT_EQ(Rect::null(), Rect::null());
}

TEST(GeometryTests, IntegralFloorsTheOriginAndRaisesTheFarEdges) {
    // The far x edge is 613.25 + 285.5 = 898.75, raised to 899, and 899 - 613 = 286. Rounding the
    // width by itself could miss part of the area.
    EXPECT_EQ((Rect{613.25, 947.5, 285.5, 34.5}).integral(), (Rect{613, 947, 286, 35}));
    EXPECT_EQ((Rect{614, 948, 284, 34}).integral(), (Rect{614, 948, 284, 34}));
    EXPECT_EQ((Rect{-0.5, -1.25, 1, 1}).integral(), (Rect{-1, -2, 2, 2}));
    EXPECT_TRUE(Rect::null().integral().isNull());
}

TEST(GeometryTests, ContainmentIsHalfOpenAndTheMouseTestOwnsTheTopEdge) {
    const Rect frame{0, 0, 1440, 900};
    struct PointCase {
        Point point;
        bool contained;
        bool mouseIn;
    };
    // Both tests include the left edge and exclude the right one, but they mirror each other in y:
    // contains takes 0 and refuses 900, mouseInRect does the opposite. Either way, an edge shared
    // by two adjoining frames belongs to just one of them.
    for (const PointCase& item : {PointCase{{0, 0}, true, false}, PointCase{{0, 900}, false, true},
                                  PointCase{{1440, 10}, false, false}, PointCase{{1439.9, 899.9}, true, true},
                                  PointCase{{-0.1, 10}, false, false}}) {
        EXPECT_EQ(frame.contains(item.point), item.contained) << item.point.x << "," << item.point.y;
        EXPECT_EQ(mouseInRect(item.point, frame), item.mouseIn) << item.point.x << "," << item.point.y;
    }
}

} // namespace
} // namespace platform
