#pragma once
// Deleting a world's folder from the menus. Only a folder directly inside the worlds folder is ever deleted: never
// the worlds folder itself, its parent, or anything a name with a separator or made of dots would lead to.

#include <string>

namespace App {

// Is folder the worlds folder (ending with "/") followed by one plain folder name?
bool IsInsideWorldsFolder(const std::u16string& worldsDir, const std::u16string& folder);
// Deletes the folder and everything in it when it lies directly inside the worlds folder. A link is removed, never
// followed. False when nothing was deleted.
bool DeleteWorldFolder(const std::u16string& worldsDir, const std::u16string& folder);

}  // namespace App
