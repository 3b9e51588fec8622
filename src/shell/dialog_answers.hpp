#pragma once
// Scripted answers for the open and save dialogs, so that tests of the real
// window can go through flows that ask for a file: a native dialog cannot be
// clicked through WebDriver. With TAVRO_DIALOG_ANSWERS naming a file, no
// dialog is shown: each request takes the file's first line, a JSON value (a
// path, a list of paths, or null for a cancelled dialog), and appends itself
// as one line {"operation", "args"} to the same name with ".requests" added.
// No lines left answers null.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tavro {

// The answer file named by TAVRO_DIALOG_ANSWERS, or none (real dialogs).
std::optional<std::filesystem::path> dialog_answers_file();

// The JSON text to answer the request with.
Result<std::string> take_dialog_answer(const std::filesystem::path& file, std::string_view operation,
                                       std::string_view args_json);

}  // namespace tavro
