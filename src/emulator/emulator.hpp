/*
 * Declares the device record and the light/dark capture pair that the emulator commands return,
 * their JSON forms, and the four commands, each answering a Result so failures come back as
 * values.
 */
#pragma once
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"

namespace tavro {

struct EmulatorDevice {
  std::string id;
  std::string name;
  std::string platform;
};
void to_json(Json& out, const EmulatorDevice& device);

struct ThemedCapture {
  std::string light;
  std::string dark;
};
void to_json(Json& out, const ThemedCapture& capture);

Result<std::vector<EmulatorDevice>> list_emulators();
Result<std::string> capture_emulator(std::string id, std::string platform);
Result<ThemedCapture> capture_emulator_themed(std::string id, std::string platform);
Result<std::string> emulator_diagnostics();

}  // namespace tavro
