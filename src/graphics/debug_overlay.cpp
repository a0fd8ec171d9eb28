/*
 * Registers the debug shaders and materials and drives the shapes in m_shapes through their life.
 * Init sets up the three shader and material variants, then configures and initialises each shape;
 * Load, Render and Release pass the call on to the shapes in the same order. All of it works on
 * the one instance that Get returns.
 */
#include "graphics/debug_overlay.h"

#include "graphics/mat_debug.h"
#include "graphics/registration.h"
#include "graphics/shader_debug.h"

namespace App {

namespace {

// Must hash the same name as the coloured, instanced material registered in Init, since the shapes
// carry only this key.
constexpr uint64_t kShapeMaterialKey = HashName("debug_dynamic_instanced");

}  // namespace

CDebug& CDebug::Get()
{
    static CDebug s_debug;
    return s_debug;
}

void CDebug::Init()
{
    using Graphics::CMatDebug;
    Graphics::RegisterShaderInstance<Graphics::CShaderDebug>("debug_default");
    Graphics::RegisterShaderInstance<Graphics::CShaderDebug>("debug_instanced", {{"INSTANCED", ""}});
    Graphics::RegisterShaderInstance<Graphics::CShaderDebug>("debug_dynamic_instanced",
                                                             {{"INSTANCED", ""}, {"DYNAMIC", ""}});
    Graphics::RegisterMaterial(CMatDebug::Allocate(), "debug_default", "debug_default", 0);
    Graphics::RegisterMaterial(CMatDebug::Allocate(), "debug_instanced", "debug_instanced", CMatDebug::kInstanced);
    Graphics::RegisterMaterial(CMatDebug::Allocate(), "debug_dynamic_instanced", "debug_dynamic_instanced",
                               CMatDebug::kInstanced | CMatDebug::kColoured);
    for (Graphics::CDebugShape* pShape : m_shapes) {
        // Settings are written before the shape's Init so that they are in place when it runs.
        pShape->m_settings.materialKey = kShapeMaterialKey;
        pShape->m_settings.perInstanceColour = 1;
        pShape->m_settings.dynamicInstances = 1;
        pShape->m_settings.thirdFlag = 0;
        pShape->m_settings.instanceCapacity = kInstanceCapacity;
        pShape->Init();
    }
}

void CDebug::Load()
{
    for (Graphics::CDebugShape* pShape : m_shapes) {
        pShape->Load();
    }
}

void CDebug::Render()
{
    for (Graphics::CDebugShape* pShape : m_shapes) {
        pShape->Render();
    }
}

void CDebug::Release()
{
    for (Graphics::CDebugShape* pShape : m_shapes) {
        pShape->Release();
    }
}

}  // namespace App
