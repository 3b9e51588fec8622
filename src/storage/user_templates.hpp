/*
 * Declares the user template store. An entry's id is the file stem and json is the file's whole
 * text; to_json writes the entry as an object with "id" and "json" members.
 */
#pragma once
#include <string>
#include <vector>

#include "base/app_handle.hpp"
#include "base/json.hpp"
#include "base/result.hpp"

namespace tavro {

struct UserTemplateEntry {
  std::string id;
  std::string json;
};
void to_json(Json& out, const UserTemplateEntry& entry);

Result<std::string> save_user_template(const AppHandle& app, std::string json);
Result<std::vector<UserTemplateEntry>> list_user_templates(const AppHandle& app);
Result<void> delete_user_template(const AppHandle& app, std::string id);

}  // namespace tavro
