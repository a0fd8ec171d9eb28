#pragma once
// What the menus' tests stand on: the toolkit's test world (a backend without a device and an 800 × 600 viewport,
// the SDL input device fed by hand, the synthetic font), the English texts of the game in the localisation table,
// the interface clicks on the mouse buttons and the back action on Escape, and the game information in the test's
// own save folder. Frames run the menu, draw it and flush the shared batches, as the scene does.

#include <cstdint>

#include "menus/menu.h"
#include "ui/button.h"
#include "ui/ui_types.h"
#include "ui_test_env.h"

namespace MenusTest {

inline constexpr uint8_t kKeyEscape = 27;
inline constexpr uint8_t kKeyPause = 80;  // 'P': the pause action, kept apart from the back action here

class MenuTest : public UITest::UiTest {
protected:
    void SetUp() override;

    // One frame of the menu: its update, its drawing and the batches' flush; answers the update.
    bool Step(App::CMenuBase& menu, int32_t* pResult = nullptr);
    // Frames until the menu reports or the count runs out; answers whether it reported.
    bool StepFrames(App::CMenuBase& menu, int frames, int32_t* pResult = nullptr);
    // The button's centre in pointer space.
    static UI::Point2 CentreOf(const UI::CUIButton& button);
    // A left click on the button: pressed in one frame of the menu, released in the next.
    bool Click(App::CMenuBase& menu, const UI::CUIButton& button, int32_t* pResult = nullptr);
    // A key pressed in one frame of the menu and released in the next.
    bool Tap(App::CMenuBase& menu, uint8_t key, int32_t* pResult = nullptr);
};

// The English text of a key, as the localisation table holds it (empty when it has none).
std::u16string TextOf(uint64_t key);

}  // namespace MenusTest
