#include "platform/host.hpp"

namespace migral::platform {

namespace {
Host* currentHost = nullptr;
}  // namespace

Host& host() {
  return currentHost != nullptr ? *currentHost : systemHost();
}

ScopedHost::ScopedHost(Host& replacement) : previous_(currentHost) {
  currentHost = &replacement;
}

ScopedHost::~ScopedHost() {
  currentHost = previous_;
}

}  // namespace migral::platform
