#pragma once
// What writes killed before their rename leave in the data folder: the
// automatic save, assets and user templates are all written through a
// temporary file beside their target.
#include <cstddef>

#include "base/app_handle.hpp"

namespace tavro {

// At start-up: removes those temporary files from the data folder, "assets"
// and "templates", leaving the ones a running write owns (another instance's
// save in progress). Makes no folder; answers how many files it removed.
std::size_t remove_left_over_writes(const AppHandle& app);

}  // namespace tavro
