// The presentation slot under a GUI that does not keep up: a picture
// replaced before a flush took it is counted as skipped, exactly once, and
// nothing else is.
#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <thread>
#include <vector>

#include "class_DspPresenter.h"

namespace {

std::vector<vz::TPresentTarget> OneTarget() { return {vz::TPresentTarget{nullptr, 7, QRect(0, 0, 32, 24)}}; }

// Publishes one small picture of channel; true when the slot reported it
// replaced an undrawn one.
bool PublishOne(vz::TPresentSlot& slot, int32_t channel, std::vector<vz::TPresentTarget> targets,
                bool* post = nullptr) {
  QImage back(32, 24, QImage::Format_RGB32);
  bool skipped = false;
  const bool p = slot.Publish(channel, back, QSize(32, 24), QRect(0, 0, 32, 24), nullptr, std::move(targets), 1,
                              &skipped);
  if (post) *post = p;
  return skipped;
}

TEST(PresentSlot, AFloodWithoutDrawingCountsEveryReplacedPicture) {
  vz::TPresentSlot slot;
  constexpr int kPictures = 50;
  int skipped = 0;
  int posts = 0;
  for (int i = 0; i < kPictures; ++i) {
    bool post = false;
    skipped += PublishOne(slot, 0, OneTarget(), &post) ? 1 : 0;
    posts += post ? 1 : 0;
  }
  EXPECT_EQ(posts, 1);  // one flush asked for, however many pictures came
  EXPECT_EQ(skipped, kPictures - 1);
  EXPECT_EQ(slot.SkippedCount(), static_cast<uint64_t>(kPictures - 1));

  // Once a flush took the latest picture, the next one replaces nothing
  // undrawn; the one after does.
  EXPECT_EQ(slot.TakePending().size(), 1u);
  EXPECT_FALSE(PublishOne(slot, 0, OneTarget()));
  EXPECT_TRUE(PublishOne(slot, 0, OneTarget()));
  EXPECT_EQ(slot.SkippedCount(), static_cast<uint64_t>(kPictures));
}

TEST(PresentSlot, OnlyPicturesWithTargetsOfTheSameChannelCount) {
  vz::TPresentSlot slot;
  // Channels are separate: one picture each replaces nothing.
  EXPECT_FALSE(PublishOne(slot, 0, OneTarget()));
  EXPECT_FALSE(PublishOne(slot, 1, OneTarget()));
  // A picture shown nowhere was never going to be drawn.
  EXPECT_FALSE(PublishOne(slot, 2, {}));
  EXPECT_FALSE(PublishOne(slot, 2, OneTarget()));
  // Showing the latest picture in new targets replaces no picture.
  EXPECT_FALSE(slot.Retarget(0, nullptr, OneTarget(), 1));
  EXPECT_EQ(slot.SkippedCount(), 0u);
  EXPECT_TRUE(PublishOne(slot, 2, OneTarget()));
  EXPECT_EQ(slot.SkippedCount(), 1u);
}

// A decoding thread publishing while the GUI thread takes: every picture
// is either taken by a flush or counted as skipped, never both, never lost.
TEST(PresentSlot, EveryPictureIsTakenOrSkippedUnderConcurrentFlushes) {
  vz::TPresentSlot slot;
  constexpr int kPictures = 20000;
  std::atomic<bool> done{false};
  std::thread decoder([&] {
    for (int i = 0; i < kPictures; ++i) PublishOne(slot, i % 2, OneTarget());
    done.store(true);
  });
  uint64_t taken = 0;
  while (!done.load()) taken += slot.TakePending().size();
  decoder.join();
  taken += slot.TakePending().size();
  EXPECT_EQ(taken + slot.SkippedCount(), static_cast<uint64_t>(kPictures));
}

}  // namespace
