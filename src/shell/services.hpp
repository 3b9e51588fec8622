#pragma once
// The shell's built-in services that need no window: file access, paths and
// the application's own facts. Dialogs, links, restart and the updater live
// with the window (native_services.cpp).
#include <optional>
#include <string>
#include <string_view>

#include "base/files.hpp"
#include "commands/command_table.hpp"
#include "shell/app_context.hpp"

namespace tavro {

struct ServiceName {
  std::string service;
  std::string operation;
};

// "plugin:<service>|<operation>" -> its parts; anything else is not a service call.
std::optional<ServiceName> parse_service_name(std::string_view name);

// Answers a call of the fs, path or app service in place (after the
// permission check has allowed the operation); nullopt for other services.
// `body` is the raw body of a call that sent its bytes as they are (fs
// write_file: the file's content, instead of base64 in `data`), read only
// once the call is known to be allowed, and then straight into the file.
std::optional<Answer> run_plain_service(const AppContext& context, const ServiceName& name,
                                        const std::string& args_json, const ByteSource* body = nullptr);

}  // namespace tavro
