/*
 * Serves scripted dialog answers from a file named in the environment: each request is first
 * appended to a log beside that file. Then the file's first line is taken off and returned as
 * compact JSON, and the remaining lines are written back for the next request.
 */
#include "shell/dialog_answers.hpp"

#include <cstdlib>
#include <fstream>

#include "base/files.hpp"
#include "base/json.hpp"

namespace tavro {

std::optional<std::filesystem::path> dialog_answers_file() {
  const char* value = std::getenv("TAVRO_DIALOG_ANSWERS");
  // An unset variable and an empty one both mean real dialogs.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

Result<std::string> take_dialog_answer(const std::filesystem::path& file, std::string_view operation,
                                       std::string_view args_json) {
  Json request = Json::object();
  request["operation"] = std::string(operation);
  request["args"] = Json::parse(args_json, nullptr, false);
  {
    // The request is logged before any answer is read, so a request answered null, or one failing
    // on a bad line, still leaves its record.
    std::ofstream log(file.string() + ".requests", std::ios::app | std::ios::binary);
    log << request.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    if (!log) return fail("dialog answers: cannot record the request");
  }

  auto text = read_whole_file(file);
  // A missing or unreadable file answers null, as an empty one does: a cancelled dialog.
  if (!text || text->empty()) return std::string("null");
  const std::size_t end = text->find('\n');
  const std::string line = text->substr(0, end);
  const std::string rest = end == std::string::npos ? "" : text->substr(end + 1);
  if (auto written = write_file_atomic(file, rest); !written) return fail("dialog answers: " + written.error().message);

  const Json answer = Json::parse(line, nullptr, false);
  if (answer.is_discarded()) return fail("dialog answers: not a JSON value: " + line);
  return answer.dump();
}

}  // namespace tavro
