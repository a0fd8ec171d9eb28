#include "platform/scene.h"

#include "core/frame_context.h"
#include "core/hash_name.h"

namespace App {

CScene::CScene(std::string_view name) : m_context(&CFrameContext::Get()), m_nameHash(HashName(name))
{
    m_context->m_scene = this;
}

CScene::~CScene()
{
    // A destroyed scene must not stay reachable: a later resize or frame would call into freed memory.
    if (m_context->m_scene == this) {
        m_context->m_scene = nullptr;
    }
}

}  // namespace App
