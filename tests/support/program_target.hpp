#pragma once

// Which build of the program the end-to-end tests start. The environment variable MIGRAL_TARGET
// set to "windows" says that MIGRAL_COMMAND starts a Windows build (under wine, say); the cases
// that only a POSIX host can show skip themselves then, with their reason.

#include <gtest/gtest.h>

namespace migral::testing {

bool programIsWindowsBuild();

}  // namespace migral::testing

// Ends a test as skipped when the program under test is a Windows build, giving the reason why
// only a POSIX build can show the case. Used as a statement: MIGRAL_SKIP_ON_WINDOWS_BUILD("...");
#define MIGRAL_SKIP_ON_WINDOWS_BUILD(reason)         \
  if (!::migral::testing::programIsWindowsBuild()) { \
  } else                                             \
    GTEST_SKIP() << "POSIX host only: " << (reason)

// Ends a test as skipped when the program under test is not a Windows build, giving the reason why
// only Windows can show the case. Used as a statement: MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("...");
#define MIGRAL_SKIP_UNLESS_WINDOWS_BUILD(reason)    \
  if (::migral::testing::programIsWindowsBuild()) { \
  } else                                            \
    GTEST_SKIP() << "Windows build only: " << (reason)
