/*
 * Builds the ground the interface tests stand on: fake services, bound mouse buttons, a generated
 * font file and one shared set of interface resources. Each test's SetUp points the process-wide
 * singletons at fakes owned by the fixture and TearDown unhooks them, while the font file and the
 * resources are made once and reused by later tests. Frame gives input its order: evaluate the
 * actions, run the body, clear the edges.
 */
#include "ui_test_env.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

#include "core/destroy_queue.h"
#include "core/frame_context.h"
#include "graphics/resource_walks.h"
#include "graphics/texture.h"
#include "platform/service_locator.h"
#include "resources/resource_pack.h"
#include "ui/ui_resources.h"

namespace UITest {

namespace {

// Stands in for a GPU texture: binding does nothing, so no device is needed.
class CFakeTexture final : public Graphics::CTexture {
public:
    void Bind(uint32_t*) override {}
};

void InstallTextureHook()
{
    // The list owns the textures and the hook hands out plain pointers. Growing it moves the
    // owning pointers but not the textures, so earlier pointers stay valid; being static, it needs
    // no capture and outlives each fixture.
    static std::vector<std::unique_ptr<CFakeTexture>> textures;
    Resources::CResourcePack::Get().m_hooks.m_newTexture = [] {
        textures.push_back(std::make_unique<CFakeTexture>());
        return textures.back().get();
    };
}

// The interface resource set registered by the first test lives in the arena, which never destroys it: the release
// walk gives back what it holds when the process's tests are done, as the program's shutdown does.
class CRegistryRelease final : public ::testing::Environment {
public:
    void TearDown() override { Graphics::ReleaseRegisteredResources(Resources::CResourcePack::Get()); }
};
// The initialiser registers the environment before main runs, and GoogleTest takes ownership and
// deletes it. The variable exists only for that effect.
[[maybe_unused]] ::testing::Environment* const kRegistryRelease =
    ::testing::AddGlobalTestEnvironment(new CRegistryRelease);

void LoadResourcesOnce()
{
    static bool loaded = false;
    if (loaded) {
        return;
    }
    loaded = true;
    // The pointer stays valid because the path is a static string. All three font slots get the
    // same file.
    const char* path = SyntheticFontPath().c_str();
    UI::CUIResources::Get().Load({path, path, path});
}

}  // namespace

std::vector<UI::GlyphRecord> SyntheticGlyphs(const std::vector<int32_t>& codes)
{
    std::vector<int32_t> all = codes;
    if (all.empty()) {
        all.push_back(26);
        for (int32_t c = 32; c <= 126; ++c) {
            all.push_back(c);
        }
    }
    std::vector<UI::GlyphRecord> glyphs;
    for (int32_t code : all) {
        UI::GlyphRecord glyph;
        glyph.code = code;
        // Each code has its own cell in a grid of 16 columns and 8 rows: 'A' is 65, so column 1
        // and row 4 give u = 0.0625 and v = 0.5.
        glyph.u = static_cast<float>(code % 16) / 16.0f;
        glyph.v = static_cast<float>((code / 16) % 8) / 8.0f;
        glyph.uWidth = code == 32 ? 0.0f : 1.0f / 16.0f;
        glyph.vHeight = code == 32 ? 0.0f : 1.0f / 8.0f;
        glyph.width = code == 32 ? 0 : kGlyphWidth;
        glyph.height = code == 32 ? 0 : kGlyphHeight;
        glyph.advance = code == 32 ? kSpaceAdvance : kGlyphAdvance;
        glyph.bearingX = code == 32 ? 0 : kBearingX;
        glyph.bearingY = code == 32 ? 0 : kBearingY;
        glyphs.push_back(glyph);
    }
    return glyphs;
}

std::vector<uint8_t> SyntheticFontBytes(const std::vector<UI::GlyphRecord>& glyphs)
{
    UI::UfaHeader header;
    header.atlasWidth = 16;
    header.atlasHeight = 8;
    header.pixelSize = kFontPixelSize;
    header.padding = kFontPadding;
    // One opaque texel for each grid cell; the size has to match the width and height in the
    // header.
    std::vector<uint8_t> atlas(16 * 8, 0xFF);
    return UI::WriteUfaFile(header, glyphs, atlas);
}

const std::string& SyntheticFontPath()
{
    static const std::string path = [] {
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("orrivane-ui-test-" + std::to_string(getpid()) + ".ufa");
        const std::vector<uint8_t> bytes = SyntheticFontBytes(SyntheticGlyphs());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before anyone gets the path.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file.string();
    }();
    return path;
}

void UiTest::SetUp()
{
    TestSupport::EnsureArena();
    App::CServiceLocator& services = App::CServiceLocator::Get();
    services.m_graphics = &m_graphics;
    services.m_platform = &m_platform;
    services.m_input = &m_device;
    m_device.Init();
    CInputControls& controls = CInputControls::Get();
    controls.m_device = &m_device;
    // The controls need their device and table before the bindings are applied below.
    controls.BuildTable();
    App::ControlBindingTable table;
    table.bindings[0][0][0] = {App::kDeviceMouse, App::kMouseLeft};
    table.bindings[0][1][0] = {App::kDeviceMouse, App::kMouseRight};
    App::ApplyControlSettings(table);
    // The hook goes in before the load, so that textures requested during it are already fakes.
    InstallTextureHook();
    LoadResourcesOnce();
    SetDelta(1.0f / 60.0f);
}

void UiTest::TearDown()
{
    // What a test handed to the deferred-destruction queue goes now, as the program's exit drains it.
    CDestroyQueue::Get().DrainAll();
    App::CServiceLocator& services = App::CServiceLocator::Get();
    services.m_graphics = nullptr;
    services.m_platform = nullptr;
    services.m_input = nullptr;
    CInputControls::Get().m_device = nullptr;
}

void UiTest::Frame(const std::function<void()>& body)
{
    // Evaluating first lets the body see input set since the last frame; clearing the edges last
    // makes a press count for one frame only.
    CInputControls::Get().Evaluate();
    body();
    m_device.EndFrame();
}

void UiTest::PrepareBatch(UI::CUIText& batch, uint32_t capacity)
{
    batch.m_font = &UI::CUIResources::Get().m_fonts[0];
    batch.m_capacity = capacity;
    batch.Init();
}

void UiTest::SetDelta(float seconds)
{
    // The clock is shared by the whole process; the next SetUp puts back a sixtieth of a second.
    App::CFrameContext::Get().m_frameClock.m_delta = seconds;
}

}  // namespace UITest

// Read only by sanitizer builds (see arena_objects.supp).
extern "C" const char* __lsan_default_options()
{
    // LeakSanitizer finds this function by its exact C name. The directory macro must expand to a
    // string literal for the pieces to join.
    return "suppressions=" ORRIVANE_UI_TEST_DIR "/arena_objects.supp";
}
