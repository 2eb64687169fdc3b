#pragma once

// What a fuzz target does when the code under it breaks one of its promises: it says which one
// and aborts, which libFuzzer takes as a finding and keeps the input for.

#include <cstdio>
#include <cstdlib>

namespace migral::fuzzing {

inline void check(bool kept, const char* promise) {
  if (!kept) {
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
  }
}

}  // namespace migral::fuzzing
