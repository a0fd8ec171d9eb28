/*
 * Runs the whole bake: sounds and fonts are produced in memory on two threads while the calling
 * thread writes the text table, robot model, textures and icon. After both threads are joined,
 * shaders and sounds are gathered into one package, which is written before the fonts. A step that
 * returns failure is remembered while the later steps still run, so one run can report several
 * problems.
 */
#include "bake/baker.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "bake/bake_output.h"
#include "bake/font_baker.h"
#include "bake/icon_writer.h"
#include "bake/package_writer.h"
#include "bake/robot_model.h"
#include "bake/sound_baker.h"
#include "bake/text_table.h"
#include "bake/textures.h"

namespace Bake {

namespace {

bool ReadFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Returns false every time, so a caller can print the reason and fail in one expression.
bool Fail(const std::string& reason)
{
    std::fprintf(stderr, "bake: %s\n", reason.c_str());
    return false;
}

// Shader sources, every file under Shaders/ in a fixed (sorted) order, keyed by the path the game asks for.
bool AddShaders(const std::filesystem::path& folder, CPackageWriter& package)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // A missing folder adds no shaders and still counts as success.
    if (std::filesystem::exists(folder)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
    }
    if (error) {
        return Fail("cannot list " + folder.string());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::vector<uint8_t> bytes;
        if (!ReadFile(file, bytes)) {
            return Fail("cannot read " + file.string());
        }
        // generic_string() gives forward slashes on every platform, so Shaders/ui/a.txt gets the
        // key "../Resources/Shaders/ui/a.txt".
        const std::string relative = std::filesystem::relative(file, folder).generic_string();
        package.Add(Resources::ResourceKind::Shader, "../Resources/Shaders/" + relative, bytes);
    }
    return true;
}

}  // namespace

bool RunBake(const BakeOptions& options)
{
    CBakeOutput output(options.output);

    // The slow parts (sounds, fonts) run beside the rest.
    std::vector<SoundFile> sounds;
    std::string soundError;
    bool soundsOk = false;
    // The thread fills sounds, soundError and soundsOk by reference; nothing here may touch them
    // until the join.
    std::thread soundThread([&] { soundsOk = BakeSounds(sounds, &soundError); });

    std::vector<std::vector<uint8_t>> fonts(std::size(kFontSources));
    std::vector<std::string> fontErrors(std::size(kFontSources));
    // vector<bool> can pack neighbouring flags into shared storage, so splitting the font loop
    // over several threads would need another type; a single thread fills it here.
    std::vector<bool> fontOk(std::size(kFontSources), false);
    std::thread fontThread([&] {
        if (options.fontModules.empty()) {
            return;
        }
        for (size_t i = 0; i < std::size(kFontSources); ++i) {
            const std::string source = (options.fontModules / kFontSources[i].moduleFile).string();
            fontOk[i] = BakeFont(source, fonts[i], &fontErrors[i]);
        }
    });

    bool ok = true;
    {
        std::vector<uint8_t> table;
        std::vector<TextRow> rows;
        std::string error;
        if (!ReadFile(options.assets / kTextTablePath, table)) {
            ok = Fail("cannot read the text table");
        } else if (!ParseTextTable(std::string_view(reinterpret_cast<const char*>(table.data()), table.size()), rows,
                                   &error)) {
            ok = Fail("text table: " + error);
        } else {
            ok = output.Write(kLocalisationPath, WriteLocalisationFile(rows)) && ok;
        }
    }
    // Write stands left of && so it runs even when ok is already false; swapping the operands
    // would skip output after the first failure.
    ok = output.Write(kRobotPath, WriteRobotModel()) && ok;
    {
        std::vector<std::string> written;
        ok = BakeTextures(output, written) && ok;
        ok = output.Write(kIconPath, WriteIcon()) && ok;
    }

    // Destroying a joinable std::thread ends the program, so an early return must not be added
    // above these joins. They also make the threads' results readable from here on.
    soundThread.join();
    fontThread.join();
    if (!soundsOk) {
        ok = Fail(soundError);
    }
    CPackageWriter package;
    ok = AddShaders(options.assets / "Shaders", package) && ok;
    for (const SoundFile& sound : sounds) {
        package.Add(Resources::ResourceKind::Audio, "../Resources/Audio/" + sound.path, sound.ogg);
    }
    ok = output.Write(kPackagePath, package.Bytes()) && ok;

    if (options.fontModules.empty()) {
        std::fprintf(stderr, "bake: no font packages given; the fonts are not baked\n");
    }
    // Without font modules the loop body never runs and ok is left alone, so skipping the fonts is
    // not a failure.
    for (size_t i = 0; i < std::size(kFontSources) && !options.fontModules.empty(); ++i) {
        if (!fontOk[i]) {
            ok = Fail(fontErrors[i]);
            continue;
        }
        ok = output.Write(kFontSources[i].ufaPath, fonts[i]) && ok;
    }
    return ok;
}

}  // namespace Bake
