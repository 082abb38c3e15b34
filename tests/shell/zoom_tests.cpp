/*
 * Checks zoom_after against a table of cases. In and Out move to the next level above or below,
 * stopping at 3.0 and 0.5, and Reset returns 1.0. A value between levels moves to the nearest
 * level in the key's direction, and 1.0999 counts as the level 1.1, so In goes on to 1.25.
 */
#include "shell/zoom.hpp"

#include <gtest/gtest.h>

using shell::ZoomKey;
using shell::zoom_after;

TEST(Zoom, KeysStepThroughTheLevelsAndStopAtTheEnds) {
    struct Case {
        double from;
        ZoomKey key;
        double to;
    };
    const Case cases[] = {
        {1.0, ZoomKey::In, 1.1},    {1.0, ZoomKey::Out, 0.9},   {1.1, ZoomKey::Out, 1.0},
        {1.75, ZoomKey::In, 2.0},   {3.0, ZoomKey::In, 3.0},    {0.5, ZoomKey::Out, 0.5},
        {2.0, ZoomKey::Reset, 1.0}, {1.0999, ZoomKey::In, 1.25}, // a level given back rounded
        {1.3, ZoomKey::Out, 1.25},  {1.3, ZoomKey::In, 1.5},    // between levels
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(zoom_after(c.from, c.key), c.to) << c.from;
}
