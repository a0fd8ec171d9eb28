/*
 * Creates or finds a texture under its name's hash and sets its loose file's path.
 */
#include "graphics/registration.h"

#include "core/utf.h"

namespace Graphics {

CTexture* RegisterTexture(std::string_view name, std::string_view path)
{
    CTexture* pTexture = Resources::CResourcePack::Get().CreateTexture(HashName(name));
    pTexture->m_path = Util::Utf8ToWide(path);
    return pTexture;
}

}  // namespace Graphics
