/*
 * Checks isWindowsDeviceName against two tables, one of names that must count as devices and one
 * of near misses that must not. Some entries are counterparts, such as COM9 and COM10 or CONOUT$
 * and CONOUT, so a match that is too loose or too strict fails in one of the tables.
 */
#include "platform/windows_device_names.hpp"

#include <gtest/gtest.h>

namespace migral::platform {
namespace {

// Windows opens the device for each of these, wherever the name stands.
TEST(WindowsDeviceNames, AreTheDevicesOfWindowsInAnyFolderWithAnyExtension) {
  // Letter case is ignored, and the digit may be a superscript one, two or three. An extension is
  // dropped from the first dot, with the spaces before it: "COM2  .txt" leaves COM2. Of a path
  // only the last part counts, after a slash, a backslash or a drive's colon.
  for (const char* name : {"CON",
                           "PRN",
                           "AUX",
                           "NUL",
                           "COM0",
                           "COM1",
                           "COM2",
                           "COM9",
                           "LPT0",
                           "LPT1",
                           "LPT5",
                           "LPT9",
                           "CONIN$",
                           "CONOUT$",
                           "com2",
                           "Lpt3",
                           "conout$",
                           "COM\u00b9",
                           "COM\u00b2",
                           "COM\u00b3",
                           "lpt\u00b9",
                           "LPT\u00b3",
                           "COM2.DAT",
                           "COM2.tar.gz",
                           "COM2.",
                           "COM2...",
                           "COM2 ",
                           "COM2  .txt",
                           "COM2 . ",
                           "COM2:",
                           "CONOUT$.log",
                           "C:\\OPUS\\COM2.DAT",
                           "opus/lpt9",
                           "..\\AUX",
                           "C:NUL",
                           "\\\\server\\share\\COM3",
                           "D:\\dir.d\\CONIN$.x"}) {
    EXPECT_TRUE(isWindowsDeviceName(name)) << name;
  }
}

TEST(WindowsDeviceNames, AreNoOtherNames) {
  for (const char* name : {"",
                           ".",
                           "USER.DAT",
                           "COM",
                           "COM10",
                           "COM1A",
                           "COMX",
                           "LPT",
                           "LPT10",
                           "COM\u2074",
                           "COM\u00b9\u00b9",
                           "COM\xb9",
                           "CONIN",
                           "CONOUT",
                           "CONIN$$",
                           "CON$",
                           "NULL",
                           "AUX1",
                           " COM2",
                           "X COM2",
                           "COM2X.DAT",
                           ".COM2",
                           "COM2\\USERLIST.BBS",
                           "C:\\NUL\\USER.DAT",
                           "opus\\COM2.DAT\\x",
                           "COM 2"}) {
    EXPECT_FALSE(isWindowsDeviceName(name)) << name;
  }
}

}  // namespace
}  // namespace migral::platform
