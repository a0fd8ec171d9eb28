/*
 * Drives a menu through whole frames with hand-fed mouse and key input. SetUp binds the interface
 * actions, fills the text table and puts the game in its playing state, so it has to run before
 * any frame. Click and Tap set an input, call Step to let the menu see it, then release it and
 * step again. The text table and the notices live for the process and are shared by its tests.
 */
#include "menu_test_env.h"

#include <fstream>
#include <list>
#include <sstream>
#include <string>

#include "core/utf.h"
#include "game/game_info.h"
#include "menus/menu_notices.h"
#include "platform/input_controls.h"
#include "ui/ui_resources.h"
#include "util/local_text.h"

namespace MenusTest {

namespace {

// The texts of the source table, once per process; the table points into this list.
void LoadEnglishTexts()
{
    // The table keeps bare c_str() pointers. A list never moves its elements when it grows, so
    // pointers handed out earlier stay valid.
    static std::list<std::u16string> texts;
    if (!texts.empty()) {
        return;
    }
    std::ifstream file(ORRIVANE_SOURCE_DIR "/assets/Localization/texts_en.tsv");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string key;
        std::string path;
        std::string meaning;
        std::string text;
        // The last field runs to the line's end. A row with fewer than four fields, or with
        // nothing after the third tab, is skipped.
        if (std::getline(fields, key, '\t') && std::getline(fields, path, '\t') &&
            std::getline(fields, meaning, '\t') && std::getline(fields, text)) {
            texts.push_back(Util::Utf8ToWide(text));
            Util::GetTextTable()[std::stoull(key, nullptr, 16)] = texts.back().c_str();
        }
    }
}

}  // namespace

void MenuTest::SetUp()
{
    UiTest::SetUp();
    App::ControlBindingTable table;
    table.bindings[0][0][0] = {App::kDeviceMouse, App::kMouseLeft};
    table.bindings[0][1][0] = {App::kDeviceMouse, App::kMouseRight};
    table.bindings[0][2][0] = {App::kDeviceKey, kKeyEscape};
    table.bindings[0][3][0] = {App::kDeviceKey, kKeyPause};
    App::ApplyControlSettings(table);
    LoadEnglishTexts();
    App::CGameInfo& info = App::CGameInfo::Get();
    info.Init();
    info.m_gameState.m_state = App::CGameState::kPlaying;
    // A static's initialiser runs once, so later tests reuse the notices set up by the first.
    static const bool notices = [] {
        App::CMenuNotices::Get().Init();
        return true;
    }();
    (void)notices;
}

bool MenuTest::Step(App::CMenuBase& menu, int32_t* pResult)
{
    bool reported = false;
    int32_t result = 0;
    Frame([&] {
        reported = menu.Update(&result);
        App::CMenuNotices::Get().Update();
        menu.Render();
        UI::CUIResources::Get().RenderBatches();
        App::CMenuNotices::Get().RenderOverlay();
    });
    // Written on every frame, so a frame without a report may overwrite an earlier result.
    if (pResult != nullptr) {
        *pResult = result;
    }
    return reported;
}

bool MenuTest::StepFrames(App::CMenuBase& menu, int frames, int32_t* pResult)
{
    for (int i = 0; i < frames; ++i) {
        if (Step(menu, pResult)) {
            return true;
        }
    }
    return false;
}

UI::Point2 MenuTest::CentreOf(const UI::CUIButton& button)
{
    // The quad's origin is the viewport's middle with y upwards, the pointer's its top left corner
    // with y downwards: in 800 × 600, (100, 50) becomes (500, 250).
    float x = 0.0f;
    float y = 0.0f;
    for (const UI::Point2& corner : button.m_hitQuad) {
        x += corner.x / 4.0f;
        y += corner.y / 4.0f;
    }
    return {x + UITest::kViewportW / 2.0f, UITest::kViewportH / 2.0f - y};
}

bool MenuTest::Click(App::CMenuBase& menu, const UI::CUIButton& button, int32_t* pResult)
{
    const UI::Point2 centre = CentreOf(button);
    MoveTo(centre.x, centre.y);
    Button(App::kMouseLeft, true);
    const bool reported = Step(menu, pResult);
    Button(App::kMouseLeft, false);
    // Step stands left of || so that the release frame runs even after a report; the null then
    // keeps the first result.
    return Step(menu, reported ? nullptr : pResult) || reported;
}

bool MenuTest::Tap(App::CMenuBase& menu, uint8_t key, int32_t* pResult)
{
    Key(key, true);
    const bool reported = Step(menu, pResult);
    Key(key, false);
    return Step(menu, reported ? nullptr : pResult) || reported;
}

std::u16string TextOf(uint64_t key)
{
    const auto found = Util::GetTextTable().find(key);
    return found != Util::GetTextTable().end() ? std::u16string(found->second) : std::u16string();
}

}  // namespace MenusTest
