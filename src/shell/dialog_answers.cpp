#include "shell/dialog_answers.hpp"

#include "lib/files.hpp"
#include "lib/json.hpp"

namespace tavro {

std::optional<std::string> take_dialog_answer(const std::filesystem::path& file) {
  auto text = read_whole_file(file);
  if (!text) return std::nullopt;
  Json answers = Json::parse(*text, nullptr, false);
  if (!answers.is_array() || answers.empty()) return std::nullopt;
  Json answer = answers.front();
  answers.erase(answers.begin());
  if (!write_file_atomic(file, answers.dump())) return std::nullopt;
  return answer.dump();
}

}  // namespace tavro
