#pragma once
// Scripted answers for the file dialogs, for automated window tests only: a
// native dialog cannot be clicked through WebDriver. The shell asks for one
// only when it runs with --automation and TAVRO_TEST_DIALOG_ANSWERS names a
// file; the file holds a JSON array, and each dialog takes its first entry
// (a path, a list of paths, or null for a cancelled dialog) as the user's
// answer and writes the rest back. A missing file, an empty array or text
// that is not an array shows the real dialog.
#include <filesystem>
#include <optional>
#include <string>

namespace tavro {

inline constexpr const char* kTestDialogAnswersVariable = "TAVRO_TEST_DIALOG_ANSWERS";

// The next answer as the JSON text the dialog service replies with.
std::optional<std::string> take_dialog_answer(const std::filesystem::path& file);

}  // namespace tavro
