// The search takes fast paths where they are exact, each beside the general path that it shortens. With
// them off, every search takes the general paths, so that tests can hold the two against each other.

#pragma once

namespace fsm {

inline constinit bool fast_paths_enabled = true;

}  // namespace fsm
