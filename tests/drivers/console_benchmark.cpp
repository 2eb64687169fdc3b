// Prints what a progress line costs: the allocations a line makes once the line buffer is warm,
// and the lines a second, over a host that takes every write and keeps nothing.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "console/console_output.hpp"
#include "support/test_host.hpp"

namespace {

// A plain counter, not atomic, so the figure holds for a single thread only.
std::size_t allocations = 0;

class DiscardingHost : public migral::testing::TestHost {
 public:
  // Reporting the full size as written leaves the caller no remainder to send again.
  migral::platform::Transfer write(migral::platform::HostHandle,
                                   std::span<const char> bytes) override {
    return {bytes.size(), migral::platform::HostCause::none};
  }
};

}  // namespace

// Replaces the global operator for the whole program; the default array form calls it too and is
// counted. A size of 0 becomes 1 because malloc(0) may return null, which would pass for a lack of
// memory.
void* operator new(std::size_t size) {
  ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}

int main() {
  using namespace migral;
  constexpr std::int32_t lines = 1'000'000;
  DiscardingHost host;
  platform::ScopedHost scoped(host);
  console::ConsoleOutput console;
  const io::TextField name(36, "JOHN DOE");
  // Warms the line buffer before the count and the clock start, so the loop begins at 2 and the
  // averages divide by lines - 1.
  console.writeLine({1, " ", console::LineItem::dosText(name.text()), 30});

  const std::size_t allocationsBefore = allocations;
  const auto start = std::chrono::steady_clock::now();
  for (std::int32_t record = 2; record <= lines; ++record) {
    console.writeLine({record, " ", console::LineItem::dosText(name.text()), record % 256});
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const std::size_t made = allocations - allocationsBefore;

  std::printf("progress lines:        %d\n", lines - 1);
  std::printf("time:                  %.3f s (%.0f lines a second)\n", took.count(),
              (lines - 1) / took.count());
  std::printf("allocations, warm:     %zu (%.6f a line)\n", made,
              static_cast<double>(made) / (lines - 1));
  // Only allocations decide the exit status; the speed is just printed.
  return made == 0 ? 0 : 1;
}
