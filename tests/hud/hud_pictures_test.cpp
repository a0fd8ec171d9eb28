// The vitals, damage, chat, crosshair and debug panels drawn headless on the GPU with the game's fonts and texts,
// once while playing and once with the chat open: the pictures are written to build/hud_panels_playing.png and
// build/hud_panels_chat.png for a person to look at, and a few pixels are checked.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/game_info.h"
#include "hud/hud_chatbox.h"
#include "hud/hud_crosshair.h"
#include "hud/hud_debug.h"
#include "hud/hud_text.h"
#include "hud/hud_vitals.h"
#include "network/wire_bytes.h"
#include "player/chat_lines.h"
#include "player/life.h"
#include "player/pawn_parts.h"
#include "player/player_pawn.h"
#include "support/gpu_readback.h"
#include "support/ui_stage.h"
#include "ui/ui_resources.h"
#include "util/local_text.h"

namespace {

using TestSupport::CUiStage;

// The panels with the two display batches they write into, as the display would hold them.
struct Panels {
    UI::CUIText panelText;
    UI::CUIText damageText;
    Actors::CPawnVitals vitals;
    Actors::CHUDVitals vitalsPanel;
    Life::CLife life;
    // Takes the address of life during construction, so life has to stay declared above it;
    // members are built in declaration order and destroyed in reverse.
    Actors::CChatLines lines{&life};
    Actors::CHUDChatbox chat;
    Actors::CHUDCrosshair crosshair;
    Actors::CHUDDebug debug;
    std::shared_ptr<Actors::CPlayerPawn> pawn = std::make_shared<Actors::CPlayerPawn>();

    // Each batch gets its capacity and font before its own Init, and both are registered with the
    // shared resources before any panel is initialised. The vitals, chat and debug panels likewise
    // get their data pointers ahead of their Init.
    void Init()
    {
        panelText.m_capacity = 512;
        UI::CUIResources::Get().ApplyFont(9, panelText);
        panelText.Init();
        damageText.m_capacity = 256;
        UI::CUIResources::Get().ApplySystemFont(9, damageText);
        damageText.Init();
        UI::CUIResources::Get().m_hudTexts[Actors::kHudTextPanels] = &panelText;
        UI::CUIResources::Get().m_hudTexts[Actors::kHudTextDamage] = &damageText;
        vitalsPanel.m_vitals = &vitals;
        vitalsPanel.Init();
        chat.m_lines = &lines;
        chat.Init();
        crosshair.Init();
        debug.m_life = &life;
        debug.Init();
    }
    void Load()
    {
        panelText.Load();
        damageText.Load();
        vitalsPanel.Load();
        chat.Load();
        crosshair.Load();
        debug.Load();
        vitalsPanel.Reset();
        chat.Reset();
        debug.Reset();
    }
    void Release()
    {
        // The shared resources hold raw pointers to members of this struct, so both entries are
        // cleared before the batches are released and later deleted with it.
        UI::CUIResources::Get().m_hudTexts[Actors::kHudTextPanels] = nullptr;
        UI::CUIResources::Get().m_hudTexts[Actors::kHudTextDamage] = nullptr;
        panelText.Release();
        damageText.Release();
        vitalsPanel.Release();
        chat.Release();
        crosshair.Release();
        debug.Release();
    }
    // In the display's order: crosshair, vitals with the damage indicator, the damage batch, the chat box, the
    // panel batch, the debug read-out.
    void Render()
    {
        crosshair.Render();
        vitalsPanel.Render();
        damageText.Draw(damageText.m_material);
        chat.Render();
        panelText.Draw(panelText.m_material);
        debug.Render();
    }
};

// Both tests share one stage and one set of panels. Chat lines added by one test are not removed
// before the other, so a check must not count on an empty chat.
class HudPicturesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Allocated before Build and outside its callbacks, so TearDownTestSuite can use s_panels
        // even when the stage did not become ready and the tests were skipped.
        s_panels = new Panels();
        s_stage.Build(
            [] {
                Util::CLocalText::LoadFile(Util::GetTextTable(), Util::kLocalTextPath);
                s_panels->Init();
            },
            [] { s_panels->Load(); });
    }

    static void TearDownTestSuite()
    {
        s_stage.Shutdown([] { s_panels->Release(); });
        // The pawn member is declared last and so destroyed first; the controller lets go of the
        // pawn before that happens. The delete itself has to follow Shutdown, whose callback still
        // calls Release on the panels.
        s_panels->life.m_controller.m_pawn = nullptr;
        delete s_panels;
    }

    static std::vector<uint8_t> DrawTo(const std::string& name)
    {
        std::vector<uint8_t> rgba = s_stage.Draw([] { s_panels->Render(); });
        EXPECT_TRUE(TestSupport::WritePng(std::string(ORRIVANE_BUILD_DIR) + "/" + name, rgba, CUiStage::kWidth,
                                          CUiStage::kHeight));
        return rgba;
    }

    static bool Lit(const std::vector<uint8_t>& rgba, const UI::Rect& rect)
    {
        return TestSupport::AnyLit(rgba, rect.x, rect.y, rect.w, rect.h);
    }

    // Changes the vitals by two routes: the edited record goes into the vitals object that the
    // panel reads through the pointer set in Init, while the damage is shown on the panel
    // directly.
    static void LoseSignal()
    {
        auto record = Actors::CPawnVitals::DefaultRecord();
        record[1] = 1;
        // Offsets are in bytes and each float takes four: this one fills 2 to 5, the next two fill
        // 10 to 13 and 14 to 17. Bytes 6 to 9 keep their default value.
        Network::PutF32(record.data() + 2, 0.0f);
        Network::PutF32(record.data() + 10, 1.0f);
        Network::PutF32(record.data() + 14, 9.98f);
        s_panels->vitals.ApplyRecord(record);
        s_panels->vitalsPanel.m_damage.ShowDamage(true, 0xF);
    }

    static inline CUiStage s_stage;
    static inline Panels* s_panels = nullptr;
};

TEST_F(HudPicturesTest, PlayingShowsTheCrosshairTheVitalsTheDamageTheChatAndTheDebugReadOut)
{
    // Skipping returns from the test here, before the game state is touched or anything is drawn.
    if (!s_stage.Ready()) {
        GTEST_SKIP() << "no Vulkan device or no baked resources";
    }
    App::CGameInfo::Get().m_gameState.m_state = App::CGameState::kPlaying;
    LoseSignal();
    s_panels->lines.AddSystemLine(u"bob joined the game");
    s_panels->lines.PushLine({Actors::ChatLine::kNewTimer, Actors::kOtherLineColour,
                              u"bob: has anyone found the old relay tower north of the lake? my signal keeps "
                              u"dropping every time I get close to the ridge"});
    // The pawn is placed and handed to the controller before debug.Update, so the read-out is
    // updated with this transform already set.
    s_panels->pawn->SetTransform({12.5f, 100.975f, -3.25f, 1.0f}, {0.25f, 1.5f, 0.0f, 0.0f});
    s_panels->life.m_controller.m_pawn = s_panels->pawn;
    s_panels->debug.m_shown = 1;
    s_panels->debug.Update();
    s_panels->chat.Update();
    const std::vector<uint8_t> rgba = DrawTo("hud_panels_playing.png");
    // The crosshair at the centre, the two vitals lines at the bottom left, the countdown below the centre.
    EXPECT_TRUE(Lit(rgba, {636.0f, 356.0f, 8.0f, 8.0f}));
    // Rectangles are x, y, width and height in pixels: this one covers x 20 to 140 and y 640 to
    // 700. The next starts at y 370, ten pixels below the centre of a picture 720 high.
    EXPECT_TRUE(Lit(rgba, {20.0f, 640.0f, 120.0f, 60.0f}));
    EXPECT_TRUE(Lit(rgba, {600.0f, 370.0f, 80.0f, 20.0f}));
    EXPECT_TRUE(Lit(rgba, {1100.0f, 10.0f, 160.0f, 20.0f}));
}

TEST_F(HudPicturesTest, TheOpenChatFramesItsLinesAndShowsTheEntryField)
{
    if (!s_stage.Ready()) {
        GTEST_SKIP() << "no Vulkan device or no baked resources";
    }
    App::CGameInfo::Get().m_gameState.m_state = App::CGameState::kChat;
    s_panels->lines.AddSystemLine(u"ann joined the game");
    // This update runs with the chat state already set but the entry still without its text; the
    // second one, after SetText, lets the box take in the typed text before the picture is drawn.
    s_panels->chat.Update();
    s_panels->chat.m_entry.SetText(u"on my way");
    s_panels->chat.Update();
    const std::vector<uint8_t> rgba = DrawTo("hud_panels_chat.png");
    // Read from the chat box after its updates, so the check follows the panel's actual position
    // instead of fixed numbers.
    const UI::Rect& panel = s_panels->chat.m_panelRect;
    EXPECT_TRUE(Lit(rgba, {panel.x, panel.y, panel.w, panel.h}));
    // No crosshair outside playing.
    EXPECT_FALSE(Lit(rgba, {636.0f, 356.0f, 8.0f, 8.0f}));
    // The game state belongs to the whole process, so it is put back for whatever runs next. The
    // checks above are EXPECTs, which do not leave the test on failure, so this line is still
    // reached.
    App::CGameInfo::Get().m_gameState.m_state = App::CGameState::kPlaying;
}

}  // namespace

// Read only by sanitizer builds (see arena_objects.supp).
extern "C" const char* __lsan_default_options()
{
    // LeakSanitizer finds this function by its exact name, hence the C linkage. The path is joined
    // at compile time, so the directory macro has to expand to a string literal.
    return "suppressions=" ORRIVANE_HUD_TEST_DIR "/arena_objects.supp";
}
