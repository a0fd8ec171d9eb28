// Throughput of the interface toolkit's text batches, which lay out every string of every frame: glyphs placed by
// AddString and AddWrappedString, and strings measured for hit boxes. The batch writes into its own instance array
// (no device), so the figures are the CPU's layout work alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/linear_arena.h"
#include "graphics/texture.h"
#include "resources/resource_pack.h"
#include "ui/font_loader.h"
#include "ui/ui_text.h"

namespace {

class CPlainTexture final : public Graphics::CTexture {
public:
    void Bind(uint32_t*) override {}
};

// The game's default font in a batch of the given capacity, or none when the font was not baked.
struct TextBench {
    explicit TextBench(uint32_t capacity)
    {
        if (CLinearArena::Get().m_block == nullptr) {
            CLinearArena::Get().Create(16u << 20);
        }
        static std::vector<std::unique_ptr<CPlainTexture>> textures;
        Resources::CResourcePack::Get().m_hooks.m_newTexture = [] {
            textures.push_back(std::make_unique<CPlainTexture>());
            return textures.back().get();
        };
        const std::string path = std::string(ORRIVANE_RESOURCES_DIR) + "/Fonts/Iceland/Iceland-Regular.ufa";
        ready = font.Load(path.c_str()) != 0;
        batch.m_font = &font;
        batch.m_capacity = capacity;
        batch.Init();
        UI::TextStyle style;
        style.size = 16.0f;
        batch.ApplyStyle(style);
    }
    ~TextBench() { batch.Release(); }

    UI::CGameFontLoader font;
    UI::CUIText batch;
    bool ready = false;
};

const std::u16string kLine = u"The quick brown fox jumps over the lazy dog while 42 creatures watch.";

}  // namespace

static void BM_TextAddString(benchmark::State& state)
{
    TextBench bench(512);
    if (!bench.ready) {
        state.SkipWithError("the fonts were not baked");
        return;
    }
    for (auto _ : state) {
        bench.batch.AddString(kLine);
        benchmark::DoNotOptimize(bench.batch.GlyphCount());
        bench.batch.Draw(nullptr);  // no device: only empties the batch
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kLine.size()));
}
BENCHMARK(BM_TextAddString);

static void BM_TextAddWrappedString(benchmark::State& state)
{
    TextBench bench(512);
    if (!bench.ready) {
        state.SkipWithError("the fonts were not baked");
        return;
    }
    const UI::Rect column{0.0f, 0.0f, 120.0f, 400.0f};
    uint32_t lines = 0;
    for (auto _ : state) {
        bench.batch.AddWrappedString(kLine.c_str(), lines, &column);
        benchmark::DoNotOptimize(lines);
        bench.batch.Draw(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kLine.size()));
}
BENCHMARK(BM_TextAddWrappedString);

static void BM_TextMeasureBounds(benchmark::State& state)
{
    TextBench bench(8);
    if (!bench.ready) {
        state.SkipWithError("the fonts were not baked");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench.batch.MeasureBounds(kLine));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kLine.size()));
}
BENCHMARK(BM_TextMeasureBounds);
