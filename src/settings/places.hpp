#pragma once
// Where the folders of `Places` are.
#include "app/places.hpp"

/// Where they are on this host now.
Places host_places();
/// Where they are for a user whose home is `home` when nothing moves them.
Places places_in(const std::filesystem::path& home);
