#pragma once
#include <string>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"

namespace tavro {

// One member per distinct target language, each the translated texts in the
// order of the texts sent.
struct TranslateResult {
  std::vector<std::pair<std::string, std::vector<std::string>>> by_language;
};
void to_json(Json& out, const TranslateResult& result);

Result<TranslateResult> ai_translate(std::vector<std::string> texts, std::string source,
                                     std::vector<std::string> targets);

}  // namespace tavro
