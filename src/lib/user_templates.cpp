/*
 * Gives UserTemplateEntry its JSON form under "id" and "json"; saving, listing and deleting user
 * templates each fail with the not-available error naming the command.
 */
#include "lib/user_templates.hpp"

#include "lib/not_available.hpp"

namespace tavro {

void to_json(Json& out, const UserTemplateEntry& entry) {
  out = Json{{"id", entry.id}, {"json", entry.json}};
}

Result<std::string> save_user_template(const AppHandle&, std::string) { return not_available("save_user_template"); }
Result<std::vector<UserTemplateEntry>> list_user_templates(const AppHandle&) {
  return not_available("list_user_templates");
}
Result<void> delete_user_template(const AppHandle&, std::string) { return not_available("delete_user_template"); }

}  // namespace tavro
