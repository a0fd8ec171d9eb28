/*
 * Logs updates and resizes; the frame count rises before the hook runs, so the first call gets 1.
 */
#include "support/test_scene.h"

namespace TestSupport {

void CTestScene::Update()
{
    m_log.push_back("Update");
    ++m_frame;
    if (m_onUpdate) {
        m_onUpdate(m_frame);
    }
}

void CTestScene::OnResize(App::CPanel*)
{
    m_log.push_back("OnResize");
    if (m_sharedLog != nullptr) {
        m_sharedLog->push_back("scene OnResize");
    }
}

}  // namespace TestSupport
