// The main page, the start-game page, the five option pages and the new-world form drawn headless on the GPU with
// the game's fonts and texts: the pictures are written to build/menu_*.png for a person to look at, and a few pixels
// are checked: the titles', a button frame's and the lists' strokes, and the selected world's highlight; and where
// the rows of the lists drew, that none draws over another.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/frame_context.h"
#include "core/utf.h"
#include "game/game_info.h"
#include "menus/gm_controls.h"
#include "menus/main_menu.h"
#include "menus/pause_menu.h"
#include "support/gpu_readback.h"
#include "support/ui_glyphs.h"
#include "support/ui_stage.h"
#include "ui/checkbox.h"
#include "ui/key_binding.h"
#include "ui/slider.h"
#include "ui/text_field.h"
#include "ui/ui_resources.h"
#include "ui/ui_text.h"
#include "util/file_system.h"
#include "util/local_text.h"

namespace {

using TestSupport::CUiStage;
using TestSupport::PixelAt;
using TestSupport::Rgb;

struct SignalLostFrames;

class MenuPicturesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_menu = new App::CMainMenu();
        s_pause = new App::CPauseMenu();
        s_stage.Build(
            [] {
                Util::CLocalText::LoadFile(Util::GetTextTable(), Util::kLocalTextPath);
                s_menu->Init();
                s_pause->Init();
            },
            [] {
                s_menu->Load();
                s_pause->Load();
            });
    }

    static void TearDownTestSuite()
    {
        s_stage.Shutdown([] {
            s_menu->Release();
            s_pause->Release();
        });
        delete s_menu;
        delete s_pause;
    }

    static std::vector<uint8_t> DrawTo(const std::string& name)
    {
        std::vector<uint8_t> rgba = s_stage.Draw([] { s_menu->Render(); });
        EXPECT_TRUE(TestSupport::WritePng(std::string(ORRIVANE_BUILD_DIR) + "/" + name, rgba, CUiStage::kWidth,
                                          CUiStage::kHeight));
        return rgba;
    }

    static SignalLostFrames DrawSignalLost();

    // A page of the main menu after one frame of it, as the game runs one before drawing, written to the file.
    static std::vector<uint8_t> Show(int32_t page, const char* file)
    {
        s_menu->Open(page);
        int32_t result = 0;
        s_menu->Update(&result);
        return DrawTo(file);
    }

    // The five option pages with their lists, and where their pictures go.
    struct ListPage {
        const char* file;
        int32_t page;
        UI::CUIContainer* list;
    };
    static std::vector<ListPage> OptionPages()
    {
        return {
            {"menu_options_general.png", App::kMainGeneralOptions, &s_menu->m_generalOptions.m_list},
            {"menu_options_video.png", App::kMainVideoOptions, &s_menu->m_videoOptions.m_list},
            {"menu_options_audio.png", App::kMainAudioOptions, &s_menu->m_audioOptions.m_list},
            {"menu_options_gameplay.png", App::kMainGameplayOptions, &s_menu->m_gameplayOptions.m_list},
            {"menu_options_controls.png", App::kMainControls, &s_menu->m_controls.m_list},
        };
    }

    // The option pages and the two forms: every page whose rows stand in a list.
    static std::vector<ListPage> ListPages()
    {
        std::vector<ListPage> pages = OptionPages();
        pages.push_back({"menu_new_world.png", App::kMainNewGame, &s_menu->m_newGame.m_list});
        pages.push_back({"menu_add_server.png", App::kMainAddServer, &s_menu->m_addServer.m_list});
        return pages;
    }

    static bool Lit(const std::vector<uint8_t>& rgba, const UI::Rect& rect)
    {
        return TestSupport::AnyLit(rgba, rect.x, rect.y, rect.w, rect.h);
    }

    static inline CUiStage s_stage;
    static inline App::CMainMenu* s_menu = nullptr;
    static inline App::CPauseMenu* s_pause = nullptr;
};

TEST_F(MenuPicturesTest, TheMainPageShowsItsTitleFourFramedButtonsAndTheVersion)
{
    if (!s_stage.Ready()) {
        GTEST_SKIP() << "no Vulkan device or no baked resources";
    }
    s_menu->Open(App::kMainMainMenu);
    const std::vector<uint8_t> rgba = DrawTo("menu_main_page.png");
    // The title, 175 pixels above the centre; the Start button's frame around its centre; the background black.
    EXPECT_TRUE(Lit(rgba, {590.0f, 170.0f, 100.0f, 30.0f}));
    const UI::Rect& start = s_menu->m_mainPage.m_start.m_bounds;
    EXPECT_TRUE(Lit(rgba, {start.x, start.y, start.w, 4.0f}));
    const Rgb corner = PixelAt(rgba, 5.0f, 5.0f);
    EXPECT_LT(corner.r + corner.g + corner.b, 30);
}

TEST_F(MenuPicturesTest, TheStartGamePageListsTheWorldsWithTheSelectedOneHighlighted)
{
    if (!s_stage.Ready()) {
        GTEST_SKIP() << "no Vulkan device or no baked resources";
    }
    App::CGameWorldList& worlds = App::CGameInfo::Get().m_worldList;
    std::filesystem::create_directories(Util::WideToUtf8(worlds.WorldsDir()));
    for (const char16_t* name : {u"Verdant Hollow", u"Iron Reach", u"Glass Shore"}) {
        App::WorldEntry entry;
        entry.m_name = name;
        entry.m_seedText = name;
        entry.m_hostUserName = u"Ada";
        const std::u16string folder = worlds.FolderFor(name);
        ASSERT_TRUE(Util::EnsureFolder(folder));
        worlds.SaveWorldInfo(entry, false, folder);
    }
    s_menu->Open(App::kMainStartGame);
    ASSERT_EQ(s_menu->m_startGame.m_rows.size(), 3u);
    const std::vector<uint8_t> rgba = DrawTo("menu_start_game.png");
    // The first row is selected: its highlight frame runs along the row's top edge inside the list.
    const UI::Rect& row = s_menu->m_startGame.m_rows[0]->m_box.m_bounds;
    EXPECT_TRUE(Lit(rgba, {row.x + 20.0f, row.y, 100.0f, 4.0f}));
}

TEST_F(MenuPicturesTest, EveryOptionPageShowsItsTitleListAndButtons)
{
    if (!s_stage.Ready()) {
        GTEST_SKIP() << "no Vulkan device or no baked resources";
    }
    for (const ListPage& c : OptionPages()) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> rgba = Show(c.page, c.file);
        // The title at the top left, the list's frame along its top edge, Back and Apply along the bottom.
        EXPECT_TRUE(Lit(rgba, {75.0f, 35.0f, 120.0f, 25.0f}));
        const UI::Rect& frame = c.list->m_frameRect;
        EXPECT_TRUE(Lit(rgba, {frame.x + 20.0f, frame.y, 200.0f, 4.0f}));
        EXPECT_TRUE(Lit(rgba, {70.0f, 670.0f, 40.0f, 20.0f}));
        EXPECT_TRUE(Lit(rgba, {1165.0f, 670.0f, 45.0f, 20.0f}));
    }
}

// A row's caption box where it is drawn, in pointer space (the measure answers in drawing space: origin at the
// centre, y up).
UI::Rect CaptionBox(const UI::CUIOption& row, std::u16string_view caption, const UI::Rect& frame)
{
    UI::TextStyle style = row.m_style;
    style.scale = 1.0f;
    const UI::Rect box = row.m_text->ApplyStyle(style).MeasureBounds(caption, &frame);
    return {CUiStage::kWidth / 2.0f + box.x, CUiStage::kHeight / 2.0f - (box.y + box.h), box.w, box.h};
}

// The controls a row of a list drew beside its caption in its last frame, in pointer space (a check box, a slider's
// track and knob, a text field's frame, a key-binding row's two cells), and the caption.
std::vector<UI::Rect> ControlRects(const UI::CUIOption& row, std::u16string_view* pCaption = nullptr)
{
    std::vector<UI::Rect> rects;
    std::u16string_view caption;
    if (const auto* pSlider = dynamic_cast<const UI::CUISlider*>(&row)) {
        caption = UI::TextOf(pSlider->m_caption);
        rects.push_back(pSlider->m_trackRect);
        rects.push_back(pSlider->m_knobRect);
    } else if (const auto* pField = dynamic_cast<const UI::CUITextField*>(&row)) {
        caption = UI::TextOf(pField->m_caption);
        rects.push_back(pField->m_frameRect);
    } else if (const auto* pBinding = dynamic_cast<const UI::CUIKeyBinding*>(&row)) {
        caption = UI::TextOf(pBinding->m_caption);
        rects.push_back(pBinding->m_primaryRect);
        rects.push_back(pBinding->m_secondaryRect);
    } else if (const auto* pText = dynamic_cast<const UI::CUISelectText*>(&row)) {
        caption = UI::TextOf(pText->m_localText);
        if (const auto* pCheckbox = dynamic_cast<const UI::CUICheckbox*>(&row)) {
            rects.push_back(pCheckbox->m_boxRect);
        }
    }
    if (pCaption != nullptr) {
        *pCaption = caption;
    }
    return rects;
}

// What a row of a list drew in its last frame, in pointer space: the controls beside its caption and the caption's
// box.
std::vector<UI::Rect> DrawnRects(const UI::CUIOption& row, const UI::Rect& frame)
{
    std::u16string_view caption;
    std::vector<UI::Rect> rects = ControlRects(row, &caption);
    if (!caption.empty() && row.m_text != nullptr) {
        rects.push_back(CaptionBox(row, caption, frame));
    }
    return rects;
}

// The frames a list page's text is drawn in or beside: the list's own and the controls of every row it shows whole.
std::vector<UI::Rect> ListFrames(const UI::CUIContainer& list)
{
    const UI::Rect& shown = list.m_frameRect;
    std::vector<UI::Rect> frames = {shown};
    for (const UI::CUIOption* pRow : list.m_rows) {
        const UI::Rect& row = pRow->m_bounds;
        if (pRow->m_hidden == 0 && pRow->m_active != 0 && row.y >= shown.y && row.y + row.h <= shown.y + shown.h) {
            const std::vector<UI::Rect> controls = ControlRects(*pRow);
            frames.insert(frames.end(), controls.begin(), controls.end());
        }
    }
    return frames;
}

void ExpectNoFaults(const std::vector<std::string>& faults)
{
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
}

bool Overlap(const UI::Rect& a, const UI::Rect& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// A check box (25 px) and a slider's knob (32.5 px) are centred on rows one caption tall: text sized too small once
// left them reaching into the rows around, and on no page may one row's box, knob, field, cell or caption reach into
// another row's.
TEST_F(MenuPicturesTest, NoRowOfAnOptionPageOrAFormDrawsOverAnother)
{
    if (!s_stage.Ready()) {
        GTEST_SKIP() << "no Vulkan device or no baked resources";
    }
    for (const ListPage& c : ListPages()) {
        SCOPED_TRACE(c.file);
        Show(c.page, c.file);
        const UI::Rect& frame = c.list->m_frameRect;
        std::vector<std::vector<UI::Rect>> shown;
        for (const UI::CUIOption* pRow : c.list->m_rows) {
            if (pRow->m_hidden == 0 && pRow->m_active != 0 && pRow != &c.list->m_separator) {
                shown.push_back(DrawnRects(*pRow, frame));
            }
        }
        ASSERT_GE(shown.size(), 4u);
        for (size_t i = 0; i < shown.size(); ++i) {
            for (size_t j = i + 1; j < shown.size(); ++j) {
                for (const UI::Rect& a : shown[i]) {
                    for (const UI::Rect& b : shown[j]) {
                        EXPECT_FALSE(Overlap(a, b)) << "rows " << i << " and " << j << ": {" << a.x << ", " << a.y
                                                    << ", " << a.w << ", " << a.h << "} and {" << b.x << ", " << b.y
                                                    << ", " << b.w << ", " << b.h << "}";
                    }
                }
            }
        }
    }
}

// At 1280 × 720 with the game's fonts no caption or text of a list page, a form or a page of framed buttons runs out
// of its frame (the list, a field, a cell, a check box, a slider's track, a button) or over other text (text far too
// small once left room for anything; text too large runs captions into their fields and rows into rows).
TEST_F(MenuPicturesTest, NoTextOfAMenuPageLeavesItsFrameOrLiesOverOtherText)
{
    if (!s_stage.Ready()) {
        GTEST_SKIP() << "no Vulkan device or no baked resources";
    }
    UI::CUIResources& resources = UI::CUIResources::Get();
    for (const ListPage& c : ListPages()) {
        SCOPED_TRACE(c.file);
        s_menu->Open(c.page);
        int32_t result = 0;
        s_menu->Update(&result);
        TestSupport::CGlyphWatch watch;
        watch.Watch(c.list->m_text, &c.list->m_frameRect);
        for (UI::CUIText& batch : resources.m_texts) {
            watch.Watch(batch);
        }
        for (UI::CUIOption* pRow : c.list->m_rows) {
            if (auto* pField = dynamic_cast<UI::CUITextField*>(pRow)) {
                watch.Watch(pField->m_editText, &pField->m_textRect);
            }
        }
        DrawTo(c.file);
        const std::vector<TestSupport::DrawnGlyph> glyphs = watch.Take();
        EXPECT_GT(glyphs.size(), 50u);
        ExpectNoFaults(TestSupport::GlyphsAcrossFrames(glyphs, ListFrames(*c.list)));
        ExpectNoFaults(TestSupport::GlyphsOverGlyphs(glyphs));
    }

    struct ButtonPage {
        const char* file;
        std::function<void()> open;
        std::function<void()> render;
        std::vector<const UI::CUIButton*> buttons;
    };
    App::CGameInfo::Get().m_gameState.m_state = App::CGameState::kPlaying;
    const auto renderMain = [] { s_menu->Render(); };
    const auto renderPause = [] { s_pause->Render(); };
    const App::CMMMainMenu& main = s_menu->m_mainPage;
    const App::CPMPauseMenu& pause = s_pause->m_pausePage;
    const ButtonPage buttonPages[] = {
        {"menu_main_page.png", [] { s_menu->Open(App::kMainMainMenu); }, renderMain,
         {&main.m_start, &main.m_join, &main.m_options, &main.m_quit}},
        {"menu_pause_page.png", [] { EXPECT_TRUE(s_pause->Open(App::kPausePage)); }, renderPause,
         {&pause.m_resume, &pause.m_options, &pause.m_leave}},
        {"menu_signal_lost_clean.png",
         [] {
             s_pause->Close();
             EXPECT_TRUE(s_pause->Open(App::kPauseSignalLost));
         },
         renderPause,
         {&s_pause->m_signalLost.m_respawn}},
    };
    for (const ButtonPage& c : buttonPages) {
        SCOPED_TRACE(c.file);
        c.open();
        TestSupport::CGlyphWatch watch;
        for (UI::CUIText& batch : resources.m_texts) {
            watch.Watch(batch);
        }
        const std::vector<uint8_t> rgba = s_stage.Draw(c.render);
        EXPECT_TRUE(TestSupport::WritePng(std::string(ORRIVANE_BUILD_DIR) + "/" + c.file, rgba, CUiStage::kWidth,
                                          CUiStage::kHeight));
        const std::vector<TestSupport::DrawnGlyph> glyphs = watch.Take();
        std::vector<UI::Rect> frames;
        for (const UI::CUIButton* pButton : c.buttons) {
            frames.push_back(pButton->m_bounds);
        }
        EXPECT_GT(glyphs.size(), 5u);
        ExpectNoFaults(TestSupport::GlyphsAcrossFrames(glyphs, frames));
        ExpectNoFaults(TestSupport::GlyphsOverGlyphs(glyphs));
    }
    s_pause->Close();
}

// The caret of a form's field is the row less 5 px tall (the row as tall as its caption), and stands as tall as the
// line of text it edits, within a tenth: text far too small once left a caret of half its line.
TEST_F(MenuPicturesTest, TheCaretOfAFormsFieldIsAsTallAsItsLineOfText)
{
    if (!s_stage.Ready()) {
        GTEST_SKIP() << "no Vulkan device or no baked resources";
    }
    for (const ListPage& c : ListPages()) {
        SCOPED_TRACE(c.file);
        Show(c.page, c.file);  // a field styles its text as it draws it
        for (UI::CUIOption* pRow : c.list->m_rows) {
            auto* pField = dynamic_cast<UI::CUITextField*>(pRow);
            if (pField == nullptr || pField->m_hidden != 0) {
                continue;
            }
            SCOPED_TRACE(Util::WideToUtf8(UI::TextOf(pField->m_caption)));
            UI::CUIText& edit = pField->m_editText;
            edit.ApplyStyle(pField->m_editStyle);
            const float line = edit.Ascent() + edit.Descent();
            const float caret = pField->m_lineUnits * 10.0f;
            EXPECT_NEAR(caret, pField->m_bounds.h - 5.0f, 0.01f);
            EXPECT_NEAR(caret / line, 1.0f, 0.1f) << "caret " << caret << " px, line " << line << " px";
        }
    }
}

// Every binding row of the keyboard scheme in list order, with the name its primary cell shows by default; each
// row the list shows draws that name, however narrow its strokes (a lone "F" once drew nothing at all), on the line
// of its action's label (cells once drawn taller than their row hung 4 pixels below it).
TEST_F(MenuPicturesTest, TheControlsPageShowsEveryDefaultBindingBesideItsAction)
{
    if (!s_stage.Ready()) {
        GTEST_SKIP() << "no Vulkan device or no baked resources";
    }
    struct Row {
        const char16_t* caption;
        const char16_t* primary;
    };
    const Row expected[] = {
        {u"Select", u"Left Mouse"},         {u"Alternate select", u"Right Mouse"}, {u"Back", u"Escape"},
        {u"Pause", u"Escape"},              {u"Move forward", u"W"},               {u"Move backward", u"S"},
        {u"Move left", u"A"},               {u"Move right", u"D"},                 {u"Look up", u"Mouse Delta Y"},
        {u"Look down", u"Mouse Delta Y"},   {u"Look left", u"Mouse Delta X"},      {u"Look right", u"Mouse Delta X"},
        {u"Sprint", u"Shift"},              {u"Jump", u"Space"},                   {u"Interact", u"F"},
        {u"Mine", u"Left Mouse"},           {u"Place", u"Right Mouse"},            {u"Drop", u"Q"},
        {u"Previous item", u"Mouse Wheel Up"},  {u"Next item", u"Mouse Wheel Down"}, {u"Inventory", u"I"},
        {u"Terminal", u"T"},                {u"Chat", u"Enter"},                   {u"Debug lines", u"F5"},
    };
    App::CMMControls& page = s_menu->m_controls;
    const std::vector<uint8_t> rgba = Show(App::kMainControls, "menu_options_controls.png");

    std::vector<const UI::CUIKeyBinding*> rows;
    for (const UI::CUIOption* pRow : page.m_list.m_rows) {
        if (const auto* pBinding = dynamic_cast<const UI::CUIKeyBinding*>(pRow)) {
            rows.push_back(pBinding);
        }
    }
    ASSERT_EQ(rows.size(), std::size(expected));
    const UI::Rect& shown = page.m_list.m_frameRect;
    size_t drawn = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const UI::CUIKeyBinding& row = *rows[i];
        SCOPED_TRACE(Util::WideToUtf8(expected[i].caption));
        EXPECT_EQ(UI::TextOf(row.m_caption), expected[i].caption);
        EXPECT_EQ(UI::CUIKeyBinding::BindingName(row.m_primaryBinding), expected[i].primary);
        // Inside the cell's frame, clear of its strokes: the name, lit.
        const UI::Rect& cell = row.m_primaryRect;
        if (cell.y >= shown.y && cell.y + cell.h <= shown.y + shown.h) {
            EXPECT_TRUE(Lit(rgba, {cell.x + 4.0f, cell.y + 3.0f, cell.w - 8.0f, cell.h - 6.0f}));
            const UI::Rect label = CaptionBox(row, UI::TextOf(row.m_caption), shown);
            EXPECT_NEAR(label.y + label.h / 2.0f, cell.y + cell.h / 2.0f, 1.0f);
            ++drawn;
        }
    }
    // The list shows at least the first group of bindings without scrolling.
    EXPECT_GE(drawn, 4u);
}

// How well a caption stands out in a picture: its glyphs' pixels (those lit in the same page drawn clean) against
// the rest of its box, in standard deviations of that rest. A clean page has no spread around its glyphs at all.
double CaptionContrast(const std::vector<uint8_t>& clean, const std::vector<uint8_t>& shown, const UI::Rect& box)
{
    const auto brightness = [](const std::vector<uint8_t>& rgba, size_t at) {
        return (rgba[at] + rgba[at + 1] + rgba[at + 2]) / 3.0;
    };
    std::vector<double> ink;
    std::vector<double> around;
    for (auto y = static_cast<size_t>(box.y); y < box.y + box.h; ++y) {
        for (auto x = static_cast<size_t>(box.x); x < box.x + box.w; ++x) {
            const size_t at = (y * CUiStage::kWidth + x) * 4;
            if (brightness(clean, at) > 90.0) {
                ink.push_back(brightness(shown, at));
            } else if (brightness(clean, at) < 20.0) {
                around.push_back(brightness(shown, at));
            }
        }
    }
    if (ink.size() < 20 || around.size() < 20) {
        return 0.0;
    }
    const auto mean = [](const std::vector<double>& values) {
        double sum = 0.0;
        for (const double v : values) {
            sum += v;
        }
        return sum / static_cast<double>(values.size());
    };
    const double aroundMean = mean(around);
    double spread = 0.0;
    for (const double v : around) {
        spread += (v - aroundMean) * (v - aroundMean);
    }
    spread = std::sqrt(spread / static_cast<double>(around.size()));
    return (mean(ink) - aroundMean) / std::max(spread, 1.0);
}

// The signal-lost page as the game shows it when the pawn dies, over the dimmed world: drawn clean, and through the
// film grain at the strengths a dead pawn's vitals set (first and third 1) at moments spread over one turn of the
// static, so that its bands cross the message and the caption in some of them; the first is written to
// build/menu_signal_lost.png.
struct SignalLostFrames {
    std::vector<uint8_t> clean;
    std::vector<std::vector<uint8_t>> grainy;
    UI::Rect message;  // where the message is centred, 100 pixels above the middle
    UI::Rect respawn;  // inside the Respawn button's frame
};

SignalLostFrames MenuPicturesTest::DrawSignalLost()
{
    constexpr int kMoments = 16;
    SignalLostFrames frames;
    App::CGameInfo::Get().m_gameState.m_state = App::CGameState::kPlaying;
    EXPECT_TRUE(s_pause->Open(App::kPauseSignalLost));
    const auto render = [] { s_pause->Render(); };
    frames.clean = s_stage.Draw(render);
    float& time = App::CFrameContext::Get().m_frameClock.m_time;
    const float savedTime = time;
    for (int i = 0; i < kMoments; ++i) {
        time = 0.37f + static_cast<float>(i) / kMoments;
        frames.grainy.push_back(s_stage.DrawThroughGrain(render, {1.0f, 0.0f, 1.0f}));
        EXPECT_EQ(frames.grainy.back().size(), frames.clean.size());
    }
    time = savedTime;
    s_pause->Close();
    EXPECT_TRUE(TestSupport::WritePng(std::string(ORRIVANE_BUILD_DIR) + "/menu_signal_lost.png", frames.grainy[0],
                                      CUiStage::kWidth, CUiStage::kHeight));
    const UI::Rect& button = s_pause->m_signalLost.m_respawn.m_bounds;
    frames.message = {340.0f, 250.0f, 600.0f, 20.0f};
    frames.respawn = {button.x + 10.0f, button.y + 10.0f, button.w - 20.0f, button.h - 20.0f};
    return frames;
}

TEST_F(MenuPicturesTest, TheSignalLostPageDrawsItsMessageAndRespawnCaptionOverTheDimmedGame)
{
    if (!s_stage.Ready()) {
        GTEST_SKIP() << "no Vulkan device or no baked resources";
    }
    const SignalLostFrames frames = DrawSignalLost();
    EXPECT_GT(CaptionContrast(frames.clean, frames.clean, frames.message), 3.0);
    EXPECT_GT(CaptionContrast(frames.clean, frames.clean, frames.respawn), 3.0);
}

// Through the grain and the static of a dead pawn, at every moment, the message and the caption still stand out
// from what is around them (full-scale noise and opaque bands once hid both).
TEST_F(MenuPicturesTest, TheSignalLostPageReadsThroughTheGrainOfADeadPawn)
{
    if (!s_stage.Ready()) {
        GTEST_SKIP() << "no Vulkan device or no baked resources";
    }
    const SignalLostFrames frames = DrawSignalLost();
    for (size_t i = 0; i < frames.grainy.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(CaptionContrast(frames.clean, frames.grainy[i], frames.message), 3.0);
        EXPECT_GT(CaptionContrast(frames.clean, frames.grainy[i], frames.respawn), 3.0);
    }
}

}  // namespace

// Read only by sanitizer builds (see arena_objects.supp).
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ORRIVANE_MENUS_TEST_DIR "/arena_objects.supp";
}
