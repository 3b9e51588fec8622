#include "translate/translate.hpp"

#include "lib/not_available.hpp"

namespace tavro {

void to_json(Json& out, const TranslateResult& result) {
  out = Json::object();
  for (const auto& [language, texts] : result.by_language) out[language] = texts;
}

Result<TranslateResult> ai_translate(std::vector<std::string>, std::string, std::vector<std::string>) {
  return not_available("ai_translate");
}

}  // namespace tavro
