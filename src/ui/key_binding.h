#pragma once
// The row of the controls page: a caption and two framed cells, the primary and the secondary binding of one input
// action. A left click on a cell arms the input table's one-shot capture; the next key, mouse input or pad input
// becomes that cell's binding and is reported to the owner. A right click clears a cell. Main thread.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/input.h"
#include "ui/option.h"
#include "ui/sprite_frame.h"
#include "util/local_text.h"

namespace UI {

class CUIKeyBinding : public CUIOption {
public:
    using CUIOption::Render;
    using ChangeCallback = std::function<void(int32_t slot, App::INPUT_CAPTURE_DATA binding)>;

    enum Part : uint32_t {
        kPartCaption = 0,
        kPartPrimaryFrame = 1,
        kPartPrimaryText = 2,
        kPartSecondaryFrame = 3,
        kPartSecondaryText = 4,
        kAllParts = 6,
    };

    CUIKeyBinding();
    ~CUIKeyBinding() override = default;

    void Init() override;
    void PostInit() override;
    void Release() override;
    // Latch set, every part idle with its style; the bindings stay.
    void Reset() override;
    void Update() override;
    void Layout(const Rect* pClip) override;
    void Render(const Rect* pClip) override;
    bool IsCapturing() override
    {
        return m_partStates[kPartPrimaryFrame] == kStateLatched || m_partStates[kPartSecondaryFrame] == kStateLatched;
    }
    bool IsEnabled() override { return m_partStates[kPartCaption] != kStateDisabled; }

    bool SetPartState(int32_t state, uint32_t part);
    // The input table hands the captured input (or a cleared record) to the cell.
    void OnPrimaryCaptured(App::INPUT_CAPTURE_DATA binding);
    void OnSecondaryCaptured(App::INPUT_CAPTURE_DATA binding);
    // The display name of a binding; an empty binding or a code beyond its table shows nothing.
    static std::u16string BindingName(App::INPUT_CAPTURE_DATA binding);

    uint8_t m_captureDevices = 7;
    int32_t m_slot = 0;
    uint8_t m_clickLatch = 0;
    const Rect* m_clip = nullptr;
    int32_t m_partStates[5] = {kStateUnapplied, kStateUnapplied, kStateUnapplied, kStateUnapplied, kStateUnapplied};
    int32_t m_lastAppliedStates[5] = {kStateUnapplied, kStateUnapplied, kStateUnapplied, kStateUnapplied,
                                      kStateUnapplied};
    StateStyle m_stateStyles[5][5];
    float m_cellWidth = 35.0f;
    uint64_t m_captionKey = 0;
    Util::CLocalText m_caption;
    uint8_t m_reservedFlag = 0;
    Rect m_primaryRect;
    Rect m_secondaryRect;
    SpriteParams m_primaryFrame;
    SpriteParams m_secondaryFrame;
    TextStyle m_primaryStyle;
    TextStyle m_secondaryStyle;
    CUISpriteFrame m_frame;
    App::INPUT_CAPTURE_DATA m_primaryBinding;
    App::INPUT_CAPTURE_DATA m_secondaryBinding;
    ChangeCallback m_primaryChange;
    ChangeCallback m_secondaryChange;

private:
    struct Cell {
        uint32_t framePart;
        uint32_t textPart;
        Rect* pRect;
        App::INPUT_CAPTURE_DATA* pBinding;
        void (CUIKeyBinding::*captured)(App::INPUT_CAPTURE_DATA);
    };
    void ApplyPartStyles();
    Cell PrimaryCell();
    Cell SecondaryCell();
    void UpdateCell(const Cell& cell, Point2 pointer, bool reachable);
    void Captured(const Cell& cell, const ChangeCallback& change, App::INPUT_CAPTURE_DATA binding);
    void RenderCell(const Rect& place, float offsetX, SpriteParams& frame, TextStyle& style, Rect& out,
                    App::INPUT_CAPTURE_DATA binding);
    bool CellCapturing(const Cell& cell) const { return m_partStates[cell.framePart] == kStateLatched; }
};

}  // namespace UI
