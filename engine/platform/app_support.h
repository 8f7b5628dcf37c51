#pragma once

#include <filesystem>

namespace morvi {

// `$HOME/Library/Application Support`; without a usable HOME, relative to the working folder.
std::filesystem::path application_support_folder();

// Where Morvi keeps its own files: the application-support folder's "Morvi".
std::filesystem::path morvi_support_folder();

}  // namespace morvi
