/*
 * Plays text scripts into the SDL input device and checks when each line takes effect and which
 * lines are refused. A test appends lines to a file in a temporary folder, opens it, and calls
 * Deliver with a time of its own choosing, then reads the device. Time moves only through those
 * calls, so nothing here sleeps. The number that starts a line is its wait after the line before
 * it, and lines may still be added while the replay runs.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/input_replay.h"
#include "platform/input_sdl.h"
#include "support/temp_folder.h"

namespace {

class InputReplay : public ::testing::Test {
protected:
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next Deliver looks for it. Binary mode keeps each line end a single byte.
    void Append(const std::string& text) { std::ofstream(Path(), std::ios::app | std::ios::binary) << text; }
    std::string Path() const { return (m_folder.Path() / "replay.txt").string(); }
    bool Open()
    {
        // Append mode creates a missing file, so a test may open the replay before it has written
        // a line.
        Append("");
        return m_replay.Open(Path());
    }

    TestSupport::CTempFolder m_folder;
    App::CInputReplay m_replay;
    App::CInputSdl m_device;
};

TEST_F(InputReplay, EventsReachTheDeviceOnceTheirWaitsHavePassedInFileOrder)
{
    // The waits add up: W goes down at 0, W up and the button are due at 100, and the text, wheel
    // and move at 150.
    Append("# walk, click, type\n"
           "0 key W down\n"
           "100 key W up\n"
           "0 button left down\n"
           "50 text h\xC3\xA9\n"
           "0 wheel -1\n"
           "0 move 4 0\n");
    ASSERT_TRUE(Open());

    m_replay.Deliver(m_device, 0);
    EXPECT_TRUE(m_device.KeyPressed('W'));
    m_device.EndFrame();
    m_replay.Deliver(m_device, 99);
    EXPECT_TRUE(m_device.KeyDown('W'));
    EXPECT_FALSE(m_device.MouseDown(App::kMouseLeft));

    m_replay.Deliver(m_device, 100);
    EXPECT_TRUE(m_device.KeyReleased('W'));
    EXPECT_TRUE(m_device.MousePressed(App::kMouseLeft));
    EXPECT_EQ(m_device.TypedCount(), 0u);
    m_device.EndFrame();

    m_replay.Deliver(m_device, 150);
    EXPECT_EQ(std::u16string(m_device.Typed()), u"h\u00e9");
    EXPECT_TRUE(m_device.MouseDown(App::kMouseWheelDown));
    EXPECT_GT(m_device.Motion().x, 0.0f);
    EXPECT_EQ(m_replay.m_refusedLines, 0u);
}

TEST_F(InputReplay, LinesAppendedLaterWaitFromWhenTheyAreReadAndHalfALineWaitsForItsEnd)
{
    ASSERT_TRUE(Open());
    m_replay.Deliver(m_device, 1000);
    Append("200 key Space down\n0 key Ret");
    m_replay.Deliver(m_device, 1100);  // read now: due at 1300
    m_replay.Deliver(m_device, 1299);
    EXPECT_FALSE(m_device.KeyDown(0x20));
    m_replay.Deliver(m_device, 1300);
    EXPECT_TRUE(m_device.KeyPressed(0x20));
    EXPECT_FALSE(m_device.KeyDown(0x0D));

    // This completes "0 key Return down". Its wait counts from the time the whole line is read, so
    // it is due in the same call.
    Append("urn down\n");
    m_replay.Deliver(m_device, 1400);
    EXPECT_TRUE(m_device.KeyDown(0x0D));
    EXPECT_EQ(std::u16string(m_device.Typed()), u"\r");  // Enter types its control character, as on a desktop
}

TEST_F(InputReplay, HeldModifiersGoWithLaterKeysSoCtrlVAsksToPaste)
{
    // Only the first V types 0x16. The second comes after Ctrl is up and adds nothing, since plain
    // letters are typed by text lines and not by key lines.
    Append("0 key Left Ctrl down\n0 key V down\n0 key V up\n0 key Left Ctrl up\n0 key V down\n");
    ASSERT_TRUE(Open());
    m_replay.Deliver(m_device, 0);
    EXPECT_EQ(std::u16string(m_device.Typed()), u"\x16");
    EXPECT_TRUE(m_device.KeyPressed(0x11));
}

TEST_F(InputReplay, AHeldCursorStaysWhereTheReplayPutItAcrossFrames)
{
    Append("0 cursor 100 200\n");
    ASSERT_TRUE(Open());
    m_replay.Deliver(m_device, 0);
    m_device.EndFrame();
    EXPECT_EQ(m_device.GetMousePosition().x, 100.0f);
    EXPECT_EQ(m_device.GetMousePosition().y, 200.0f);
}

TEST_F(InputReplay, LinesThatAreNotEventsAreCountedAndSkipped)
{
    struct Case {
        const char* line;
        bool understood;
    };
    const Case cases[] = {
        {"0 key Left Shift down", true},
        {"15 button x2 up", true},
        {"0 cursor 1.5 2", true},
        {"0 text  spaced words", true},
        {"# a comment", false},
        {"   ", false},
        {"-5 key W down", false},
        {"ten key W down", false},
        {"0 key NoSuchKey down", false},
        {"0 key W sideways", false},
        {"0 key down", false},
        {"0 button thumb down", false},
        {"0 move 1", false},
        {"0 move nan 1", false},
        {"0 wheel 1 2", false},
        {"0 text", false},
        {"0 jump", false},
    };
    uint32_t refused = 0;
    for (const Case& c : cases) {
        App::CInputReplay::Event event;
        EXPECT_EQ(m_replay.ParseLine(c.line, event), c.understood) << c.line;
        // Comments and blank lines give no event but do not count as refused. Of the 17 cases 4
        // are understood and 2 are blank, which leaves 11 refusals.
        const bool blank = c.line[0] == '#' || std::string(c.line).find_first_not_of(' ') == std::string::npos;
        refused += (!c.understood && !blank) ? 1 : 0;
    }
    EXPECT_EQ(m_replay.m_refusedLines, refused);
}

}  // namespace
