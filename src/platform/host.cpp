/*
 * Routes host() to the replacement of the latest ScopedHost, or to the system's host without one,
 * and keeps each host's answer about its standard streams in that host.
 */
#include "platform/host.hpp"

namespace migral::platform {

namespace {
// Not owned: a replacement must outlive the ScopedHost that points here.
Host* currentHost = nullptr;
}  // namespace

const StandardTerminals& Host::standardTerminals() {
  if (!standardTerminals_) {
    const auto encodingIfTerminal =
        [this](StandardStream stream) -> std::optional<TerminalEncoding> {
      // A redirected stream gets no encoding, and terminalEncoding is not asked for it.
      if (!isTerminal(standardHandle(stream))) {
        return std::nullopt;
      }
      return terminalEncoding();
    };
    standardTerminals_ = StandardTerminals{
        .input = isTerminal(standardHandle(StandardStream::input)),
        .output = encodingIfTerminal(StandardStream::output),
        .error = encodingIfTerminal(StandardStream::error),
    };
  }
  return *standardTerminals_;
}

Host& host() {
  return currentHost != nullptr ? *currentHost : systemHost();
}

ScopedHost::ScopedHost(Host& replacement) : previous_(currentHost) {
  currentHost = &replacement;
}

// Puts back the previous host rather than null, so nested replacements must end in reverse order.
ScopedHost::~ScopedHost() {
  currentHost = previous_;
}

}  // namespace migral::platform
