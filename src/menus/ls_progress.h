#pragma once
// The loading screen's one page: how far the world's first counted jobs have come, as a caption and a percentage,
// or a waiting text with one to three dots while nothing is known yet. It reports the completed load once every
// counted job has finished. Main thread; the counters are read as the job threads leave them.

#include <cstdint>
#include <functional>

#include "menus/menu.h"
#include "ui/text_style.h"
#include "util/local_text.h"

namespace UI {
class CUIText;
}

namespace App {

enum LoadingLayer : int32_t {
    kLoadingNone = 0,
    kLoadingProgress = 1,
    kLoadingDone = 4,     // the load is complete; the game begins in the same frame
    kLoadingAborted = 5,  // the game layer leaves the game; no page writes it
};

// The loader's two job counters: the counted jobs not yet finished, and how many were counted (0 until the world
// has submitted them all).
struct LoadCounters {
    uint32_t m_pending = 0;
    uint32_t m_total = 0;
};

class CLSProgress final : public CMenuLayer<LoadingLayer> {
public:
    static constexpr uint64_t kWaitingKey = 0x2695c0abd4af6e82ull;
    static constexpr uint64_t kCaptionKey = 0xdaac59fff4883144ull;

    explicit CLSProgress(IObject* pMenu);
    ~CLSProgress() override = default;

    // The style, the batch and both texts.
    void Init() override;
    bool Update(int32_t* pNext, ConfirmInfo* pRequest) override;
    void Render() override;

    float m_percent = 0.0f;
    float m_dotTimer = 0.0f;
    uint32_t m_dots = 0;
    UI::TextStyle m_style;
    Util::CLocalText m_waitingText;
    Util::CLocalText m_caption;
    UI::CUIText* m_text = nullptr;
    // Where the counters come from: the game loader's, as the game layer reads them.
    std::function<LoadCounters()> m_readCounters;
};

}  // namespace App
