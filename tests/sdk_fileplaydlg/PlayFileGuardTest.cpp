// The window export without a Qt Widgets application: false at once.
#include <gtest/gtest.h>

#include "vzSDK.h"

namespace {

TEST(PlayFileGuard, NoApplicationNoWindow) {
  EXPECT_EQ(vzFile_PlayFile("a.av", 0, 1, 2, 0, 0, 0), 0);
  EXPECT_EQ(vzFile_PlayFile(nullptr, 1, 0, 0, 1, 1, 1), 0);
}

}  // namespace
