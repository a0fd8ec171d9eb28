/*
 * Checks the loader of ASCII PLY point clouds: the order of the axes, the scaling of colours, the
 * bounds, the optional alpha, and the refusal of malformed text. Header builds the start of a
 * file, and the tests append the rows of numbers to it. Parse reports a failure to its caller,
 * while Load ends the process.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "resources/point_cloud_loader.h"
#include "support/temp_folder.h"

namespace {

// The extra lines go in just before end_header, so a test can add properties after the usual six
// or seven.
std::string Header(int points, bool alpha, const char* extra = "")
{
    std::string text = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(points) +
                       "\nproperty int x\nproperty int y\nproperty int z\nproperty uchar red\n"
                       "property uchar green\nproperty uchar blue\n";
    if (alpha) {
        text += "property uchar alpha\n";
    }
    return text + extra + "end_header\n";
}

TEST(PointCloudLoader, ReadsPositionsAsXZYAndNormalisesColours)
{
    Actors::CPointCloudLoader loader;
    ASSERT_TRUE(loader.Parse(Header(2, false) + "1 2 3 255 128 0\n-4 9 0 0 0 0\n", nullptr));
    ASSERT_EQ(loader.m_count, 2u);
    // The second number of a row becomes z and the third becomes y, so 1 2 3 is read as x 1, y 3,
    // z 2. The bounds are taken after this swap: the row -4 9 0 gives the minimum y of 0 and the
    // maximum z of 9.
    const Actors::CloudPoint& p = loader.m_points[0];
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 3);
    EXPECT_EQ(p.z, 2);
    EXPECT_FLOAT_EQ(p.r, 1.0f);
    // Colours are divided by 255: 128 / 255 is about 0.502. Without a seventh property alpha is 1.
    EXPECT_NEAR(p.g, 0.502f, 0.001f);
    EXPECT_FLOAT_EQ(p.b, 0.0f);
    EXPECT_FLOAT_EQ(p.a, 1.0f);
    EXPECT_EQ(loader.m_minimum.x, -4);
    EXPECT_EQ(loader.m_minimum.y, 0);
    EXPECT_EQ(loader.m_minimum.z, 2);
    EXPECT_EQ(loader.m_maximum.x, 1);
    EXPECT_EQ(loader.m_maximum.y, 3);
    EXPECT_EQ(loader.m_maximum.z, 9);
}

TEST(PointCloudLoader, SeventhPropertyAnywhereReadsAnAlpha)
{
    Actors::CPointCloudLoader loader;
    ASSERT_TRUE(loader.Parse(Header(1, true) + "0 0 0 0 0 0 51\n", nullptr));
    // 51 / 255 is 0.2. The same loader then parses a second text, whose 102 must replace this
    // value with 0.4.
    EXPECT_FLOAT_EQ(loader.m_points[0].a, 0.2f);
    // A face property counts as the seventh.
    ASSERT_TRUE(loader.Parse(Header(1, false, "element face 0\nproperty list uchar int vertex_indices\n") +
                                 "0 0 0 0 0 0 102\n",
                             nullptr));
    EXPECT_FLOAT_EQ(loader.m_points[0].a, 0.4f);
}

TEST(PointCloudLoader, RefusesMalformedFilesWithAReason)
{
    // Where a case is about the header alone, its row still has as many numbers as there are
    // properties, so the row gives no other reason to refuse it.
    const std::string cases[] = {
        Header(1, true, "property float extra\n") + "0 0 0 0 0 0 0 0\n",  // eight properties
        "ply\nelement vertex 1\nproperty int x\nproperty int y\nproperty int z\nend_header\n0 0 0\n",
        Header(2, false) + "1 2 3 4 5 6\n",                    // ends early
        Header(1, false) + "1.5 2 3 4 5 6\n",                   // fractional position
        Header(1, false) + "1 2 3 red 5 6\n",                   // colour not a number
        Header(1, false),                                      // no points at all
        "ply\nelement vertex 1\n",                             // no end of header
        Header(2000000000, false) + "1 2 3 4 5 6\n",           // count far beyond the file
        "ply\nelement vertex -3\nend_header\n",                 // negative count
    };
    for (const std::string& text : cases) {
        Actors::CPointCloudLoader loader;
        std::string error;
        EXPECT_FALSE(loader.Parse(text, &error)) << text;
        EXPECT_FALSE(error.empty());
        // A refused text leaves the loader without points, even when some rows were readable
        // before the error.
        EXPECT_EQ(loader.m_count, 0u);
        EXPECT_EQ(loader.m_points, nullptr);
    }
}

TEST(PointCloudLoaderDeathTest, LoadEndsTheProcessOnAMissingOrBadFile)
{
    // The process runs in a child, which exits with -1; the system keeps the low eight bits, hence
    // 255.
    EXPECT_EXIT(Actors::CPointCloudLoader().Load("/nonexistent/robot.ply"), testing::ExitedWithCode(255),
                "fatal error 0xFFFFFFFF");
    TestSupport::CTempFolder folder;
    const auto path = folder.Path() / "robot.ply";
    std::ofstream(path) << Header(2, false) + "1 2 3 4 5 6\n";
    EXPECT_EXIT(Actors::CPointCloudLoader().Load(path.c_str()), testing::ExitedWithCode(255), "ends before");
}

}  // namespace
