// The stand-in desktop must be in place before GLib reads the XDG folders.
#include <gtest/gtest.h>

#include "stand_in_desktop.hpp"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests)) opener::testing::StandInDesktop::install();
  const int status = RUN_ALL_TESTS();
  opener::testing::StandInDesktop::uninstall();
  return status;
}
