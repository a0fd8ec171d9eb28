/*
 * Looks a batch up in the shared resource set; an index out of range gives null.
 */
#include "hud/hud_text.h"

#include "ui/ui_resources.h"

namespace Actors {

UI::CUIText* HudText(HudTextBatch batch)
{
    static_assert(kHudTextBatchCount == UI::CUIResources::kHudBatchCount);
    return batch < kHudTextBatchCount ? UI::CUIResources::Get().m_hudTexts[batch] : nullptr;
}

}  // namespace Actors
