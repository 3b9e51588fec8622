#pragma once

namespace tavro {

// The process: services, command handler, context on a start-up thread, then
// the window's event loop until the window closes.
int run(int argc, char** argv);

}  // namespace tavro
