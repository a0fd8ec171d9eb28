/*
 * Drives the chat box from chat lines and typed text to drawn glyphs, and checks its layout,
 * fading, wrapping, line limit, sending and text clean-up. The fixture ties a local pawn, a player
 * registry, the chat lines and the chat box together; a test adds lines or types, sets the game
 * state, then calls Step for one update and one render. Results are read from the glyph instances,
 * the stored lines or the recording host. Game state and the sound player outlive a single test,
 * so the fixture resets both.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "audio/vosk_audio.h"
#include "game/game_info.h"
#include "hud/hud_chatbox.h"
#include "network/vosk_server.h"
#include "player/chat_lines.h"
#include "player/life.h"
#include "player/player_pawn.h"
#include "ui/ui_sound.h"
#include "ui_test_env.h"

namespace {

using Actors::CHUDChatbox;
using Actors::ChatLine;

constexpr uint32_t kLocalId = 3;
constexpr uint8_t kEnter = 13;

// A host that keeps what it is asked to send.
class CRecordingHost final : public Network::CVoskServer {
public:
    // Keeps only the message type, so a test can tell what kind was sent and how often, but not
    // what it carried.
    void Send(uint32_t type, const Network::IPacketObj*, int32_t, int32_t) override { m_sent.push_back(type); }
    std::vector<uint32_t> m_sent;
};

// The chat box over the chat lines of a registry whose local pawn is "ann", on the synthetic font (line style size
// 7: ascent 9 × 7/16 and descent 2 × 7/16, a line of 4.8125 px).
class ChatboxTest : public UITest::UiTest {
protected:
    static constexpr float kLine = 11.0f * 7.0f / 16.0f;

    void SetUp() override
    {
        UiTest::SetUp();
        m_pawn->SetId(kLocalId);
        m_pawn->SetName(u"ann");
        m_life.InsertPlayer(kLocalId, m_pawn);
        m_life.m_controller.m_pawn = m_pawn;
        // The callback captures the fixture, so TearDown replaces it with an empty one before the
        // fixture is destroyed.
        UI::SetSoundPlayer([this](Audio::CAudioSource*) { ++m_sounds; });
        m_chat.m_lines = &m_lines;
        // The player installed above only counts calls and never follows this pointer.
        m_chat.m_selectSound = reinterpret_cast<Audio::CAudioSource*>(&m_sounds);
        m_chat.Init();
        m_chat.Load();
        m_chat.Reset();
        App::CGameInfo::Get().m_gameState.Reset();
    }
    void TearDown() override
    {
        UI::SetSoundPlayer({});
        m_chat.Release();
        m_life.m_controller.m_pawn = nullptr;
        App::CGameInfo::Get().m_gameState.Reset();
        UiTest::TearDown();
    }
    void Resize(float width, float height)
    {
        m_graphics.m_viewport.width = width;
        m_graphics.m_viewport.height = height;
        // The viewport is set first, because this call passes no size of its own.
        m_chat.OnResize(nullptr);
    }
    void SetState(int32_t state)
    {
        App::CGameState& gameState = App::CGameInfo::Get().m_gameState;
        gameState.m_state = state;
        gameState.ApplyState();
    }
    // One frame of the chat box's update and drawing; the glyphs it drew are kept for the test to read.
    void Step(float seconds)
    {
        SetDelta(seconds);
        Frame([&] {
            m_chat.Update();
            // The glyphs must outlast the draw to be read by the test, so clearing is switched off
            // and the count is zeroed by hand; this keeps an earlier step's glyphs out of the
            // result.
            m_chat.m_text.m_clearAfterDraw = 0;
            m_chat.m_text.m_mesh.m_instanceCount = 0;
            m_chat.Render();
        });
    }
    // Copies the instances in drawing order, which starts with the newest line.
    std::vector<UI::GlyphInstance> Glyphs()
    {
        std::vector<UI::GlyphInstance> glyphs;
        for (uint32_t i = 0; i < m_chat.m_text.GlyphCount(); ++i) {
            glyphs.push_back(*m_chat.m_text.Instance(i));
        }
        return glyphs;
    }

    Life::CLife m_life;
    std::shared_ptr<Actors::CPlayerPawn> m_pawn = std::make_shared<Actors::CPlayerPawn>();
    // Holds the address of m_life, and m_chat points here in turn; members are destroyed in
    // reverse order, so each user goes before what it uses.
    Actors::CChatLines m_lines{&m_life};
    CHUDChatbox m_chat;
    int m_sounds = 0;
};

TEST_F(ChatboxTest, ThePanelFollowsTheWindowAndATinyWindowLeavesItEmptyButNeverNegative)
{
    EXPECT_FLOAT_EQ(m_chat.m_lineHeight, kLine);
    EXPECT_EQ(m_chat.m_keptLines, 103);  // floor(500 / 4.8125)
    struct Case {
        float width;
        float height;
        float panelWidth;
        float panelHeight;
    };
    // The widths equal half the window less 75: 640 - 75 = 565 and 400 - 75 = 325, while 60 would
    // give -45 and is expected as 0. The heights are whole lines less 30, such as 62 × 4.8125 - 30
    // = 268.375.
    for (const Case& c : {Case{1280.0f, 720.0f, 565.0f, 62.0f * kLine - 30.0f},
                          Case{800.0f, 600.0f, 325.0f, 49.0f * kLine - 30.0f}, Case{60.0f, 40.0f, 0.0f, 0.0f}}) {
        Resize(c.width, c.height);
        EXPECT_FLOAT_EQ(m_chat.m_panelRect.w, c.panelWidth) << c.width;
        EXPECT_FLOAT_EQ(m_chat.m_panelRect.h, c.panelHeight) << c.width;
        EXPECT_FLOAT_EQ(m_chat.m_textRect.x, 30.0f);
        EXPECT_GE(m_chat.m_textRect.w, 0.0f);
        EXPECT_GE(m_chat.m_textRect.h, 0.0f);
        EXPECT_FLOAT_EQ(m_chat.m_entry.m_bounds.y, c.panelHeight + 22.0f);
        EXPECT_FLOAT_EQ(m_chat.m_entry.m_frameWidth, c.panelWidth / 10.0f);
    }
    // The tiny window still draws, open and closed, with a line in it.
    m_lines.AddSystemLine(u"a line that cannot fit anywhere");
    Step(0.1f);
    SetState(App::CGameState::kChat);
    Step(0.1f);
    Step(0.1f);
    EXPECT_EQ(m_graphics.m_underflows, 0u);
}

TEST_F(ChatboxTest, LinesFadeAfterFiveSecondsAndShowOpaqueAgainWhileTheChatIsOpen)
{
    m_lines.AddSystemLine(u"hello");
    struct Case {
        float step;
        float alpha;
    };
    // The steps add up to ages of 5, 7.5 and 10 seconds, so the fade itself lasts five seconds. A
    // fully faded line still yields its five glyphs, at alpha 0.
    for (const Case& c : {Case{5.0f, 1.0f}, Case{2.5f, 0.5f}, Case{2.5f, 0.0f}}) {
        Step(c.step);
        const auto glyphs = Glyphs();
        ASSERT_EQ(glyphs.size(), 5u);
        EXPECT_FLOAT_EQ(glyphs[0].look.a, c.alpha) << c.step;
    }
    SetState(App::CGameState::kChat);
    // No time passes here, so the line is still 10 seconds old and only the open chat makes it
    // opaque.
    Step(0.0f);
    const auto glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 5u);
    EXPECT_FLOAT_EQ(glyphs[0].look.a, 1.0f);
    EXPECT_FLOAT_EQ(glyphs[0].look.b, 0.5f);  // the system colour stays
}

TEST_F(ChatboxTest, ALongLineWrapsInsideTheTextAreaAndPushesOlderLinesUp)
{
    Resize(800.0f, 600.0f);
    m_lines.AddSystemLine(u"old");
    // 325 − 20 = 305 px of text area; each glyph advances 8 × 7/16 = 3.5 px, so 200 glyphs take three rows.
    m_lines.AddSystemLine(std::u16string(200, u'x'));
    Step(0.0f);
    const auto glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 203u);
    // Glyph positions are measured from the window's centre, so the left edge of the 800 px window
    // is at -400.
    const float left = -400.0f + m_chat.m_textRect.x;
    const float right = left + m_chat.m_textRect.w;
    float lowest = glyphs[0].transform.ty;
    float highest = lowest;
    for (size_t i = 0; i < 200; ++i) {
        EXPECT_GE(glyphs[i].transform.tx, left - 1.0f) << i;
        EXPECT_LE(glyphs[i].transform.tx, right) << i;
        lowest = std::min(lowest, glyphs[i].transform.ty);
        highest = std::max(highest, glyphs[i].transform.ty);
    }
    // Three rows span two line heights. Y grows upwards, so the older line has the larger ty.
    EXPECT_FLOAT_EQ(highest - lowest, 2.0f * kLine);
    // The older line sits one row above the wrapped block.
    EXPECT_FLOAT_EQ(glyphs[200].transform.ty, highest + kLine);
}

TEST_F(ChatboxTest, LinesBeyondTheKeptLimitGoOldestFirstOnTheNextUpdate)
{
    for (int i = 0; i < 110; ++i) {
        m_lines.AddSystemLine(std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
    }
    EXPECT_EQ(m_lines.Count(), 110u);
    // Adding lines doesn't trim them; the chat box's update does, dropping the seven oldest.
    Step(0.0f);
    EXPECT_EQ(m_lines.Count(), 103u);
    std::u16string newest;
    m_lines.ForEachNewestFirst([&](const ChatLine& line) {
        if (newest.empty()) {
            newest = line.m_text;
        }
    });
    // 109 % 26 = 5, and the fifth letter after A is F.
    EXPECT_EQ(newest, u"F");  // line 109
}

TEST_F(ChatboxTest, EnterSendsTheTypedLineClearsTheFieldAndClosesTheChatButAnEmptyLineKeepsItOpen)
{
    CRecordingHost host;
    m_chat.SetNetwork(&host);
    SetState(App::CGameState::kChat);
    Step(0.0f);
    ASSERT_TRUE(m_chat.m_entry.IsEditing());

    // An empty line: the select sound, nothing sent, still chatting.
    Type(u"\r");
    Step(0.0f);
    EXPECT_EQ(m_sounds, 1);
    EXPECT_TRUE(host.m_sent.empty());
    EXPECT_EQ(App::CGameInfo::Get().m_gameState.m_state, App::CGameState::kChat);
    // The field is editing again one step after an empty line was entered.
    Step(0.0f);
    EXPECT_TRUE(m_chat.m_entry.IsEditing());

    Type(u"hi there\r");
    Step(0.0f);
    EXPECT_EQ(m_sounds, 2);
    // Comparing the whole list also proves that the line went out just once.
    EXPECT_EQ(host.m_sent, std::vector<uint32_t>{Network::kMsgChat});
    EXPECT_TRUE(m_chat.m_entry.m_textValue.empty());
    EXPECT_EQ(App::CGameInfo::Get().m_gameState.m_state, App::CGameState::kPlaying);
    // The host shows its own line at once, coloured as its own.
    std::vector<ChatLine> shown;
    m_lines.ForEachNewestFirst([&](const ChatLine& line) { shown.push_back(line); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].m_text, u"ann: hi there");
    EXPECT_EQ(shown[0].m_colour, Actors::kOwnLineColour);
    Step(0.0f);
    // The state changed during the previous step, and the field is checked once the next has run.
    EXPECT_FALSE(m_chat.m_entry.IsEditing());
    // The host is local to this test, while m_chat lives on until TearDown releases it.
    m_chat.SetNetwork(nullptr);
}

TEST_F(ChatboxTest, APeersLineLosesItsControlCharactersAndIsCutAtTheTypedLimit)
{
    std::u16string sent = u"a\u0001b\u007f\u0085c\nd";
    // Appended on its own, because a null inside the literal would end the string there.
    sent += u'\0';
    sent += u'e';
    m_lines.AddPlayerLine(static_cast<int32_t>(kLocalId), sent);
    m_lines.AddSystemLine(std::u16string(300, u'x'));
    // A pair that would straddle the cut goes whole.
    m_lines.AddSystemLine(std::u16string(254, u'y') + u"\U0001F600");
    std::vector<std::u16string> shown;
    m_lines.ForEachNewestFirst([&](const ChatLine& line) { shown.push_back(line.m_text); });
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2], u"ann: abcde");
    EXPECT_EQ(shown[1], std::u16string(255, u'x'));
    // The 254 letters and the surrogate pair make 256 units; a cut at 255 would split the pair, so
    // 254 remain.
    EXPECT_EQ(shown[0], std::u16string(254, u'y'));
    Step(0.0f);
    // "ann: abcde" has ten characters but nine glyphs, as the space draws none.
    EXPECT_EQ(m_chat.m_text.GlyphCount(), 9u + 255u + 254u);
}

TEST_F(ChatboxTest, TheFieldTakes255UnitsAndRefusesTheNext)
{
    SetState(App::CGameState::kChat);
    Step(0.0f);
    // Typed over several frames, as the device takes a few dozen units a frame.
    for (int i = 0; i < 8; ++i) {
        Type(std::u16string(32, u'k'));
        Step(0.0f);
    }
    // Eight times 32 is 256, one more than the field takes.
    EXPECT_EQ(m_chat.m_entry.m_textValue.size(), 255u);
}

}  // namespace
