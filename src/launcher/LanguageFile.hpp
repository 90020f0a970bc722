#pragma once
// Where the shipped language file lives and how builders get its text for `xmlReader.dictonary`.
#include <filesystem>
#include <string>

// $VANTRELL_ASSETS_DIR/lang/languages.xml when that is set, else the source tree's assets folder.
std::filesystem::path LanguageFilePath();
// The file's text; empty (and an error line on the current App, if any) when it cannot be read,
// which the reader then reports as a broken file.
std::string ReadLanguageFile();
