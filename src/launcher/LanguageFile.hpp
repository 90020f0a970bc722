#pragma once
// The shipped language file, for `xmlReader.dictonary`.
#include <filesystem>
#include <memory>

#include "engine/Resources.hpp"

// $VANTRELL_ASSETS_DIR/lang/languages.xml when that is set, else the source tree's assets folder.
std::filesystem::path LanguageFilePath();

// The current App's language file, registered under kLanguageFileResource: read from disk on the
// first call, shared afterwards. A file that cannot be read gives an empty text (and an error
// line), which the reader then reports as a broken file.
inline constexpr const char* kLanguageFileResource = "lang/languages";
std::shared_ptr<const engine::TextAsset> LoadLanguageFile();
