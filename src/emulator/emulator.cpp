/*
 * JSON forms of the two emulator result types, with each emulator command answering an error that
 * names itself followed by "is not available in this build", whatever its arguments.
 */
#include "emulator/emulator.hpp"

#include "lib/not_available.hpp"

namespace tavro {

void to_json(Json& out, const EmulatorDevice& device) {
  out = Json{{"id", device.id}, {"name", device.name}, {"platform", device.platform}};
}
// Keys "light" and "dark" hold the two captures as they are.
void to_json(Json& out, const ThemedCapture& capture) {
  out = Json{{"light", capture.light}, {"dark", capture.dark}};
}

Result<std::vector<EmulatorDevice>> list_emulators() { return not_available("list_emulators"); }
Result<std::string> capture_emulator(std::string, std::string) { return not_available("capture_emulator"); }
Result<ThemedCapture> capture_emulator_themed(std::string, std::string) {
  return not_available("capture_emulator_themed");
}
Result<std::string> emulator_diagnostics() { return not_available("emulator_diagnostics"); }

}  // namespace tavro
