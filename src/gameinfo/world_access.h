#pragma once
// Whether the game can write a world's files. A world whose files cannot be written is listed, but not played: a
// hosted world writes its universe, chunk and player files as it goes, and the file layer ends the program on a
// read-only save file rather than lose a save silently. So hosting asks first, and refuses such a world plainly.
//
// A folder or file counts as read-only without its owner-write bit, as the file layer treats it; a folder also when
// this user may not make files in it. Links are neither followed nor counted: the game never reads through one.

#include <string>

namespace App {

// The first of the world's folders, and of the files the game saves in them (names without a dot, and ".chk" chunk
// files; copies kept beside such as "info.bad" or "1_0_1.chk.saving" do not count), that cannot be written; an
// empty text when every one can.
std::u16string FindUnwritableWorldPath(const std::u16string& worldFolder);

// The same for what the world list itself writes: the world's folder and its information file.
std::u16string FindUnwritableWorldInfo(const std::u16string& worldFolder);

}  // namespace App
