// The log's capture: bounded by default, the oldest line going first.
#include <gtest/gtest.h>

#include <string>

#include "engine/Log.hpp"

using engine::Log;

namespace {

TEST(Log, CaptureKeepsTheLatestLinesUpToItsLimit) {
  Log log;
  log.SetEchoToStderr(false);
  ASSERT_EQ(log.captureLimit(), Log::kDefaultCaptureLimit);
  for (size_t i = 0; i < Log::kDefaultCaptureLimit + 5; ++i) log.Info(std::to_string(i));
  ASSERT_EQ(log.lines().size(), Log::kDefaultCaptureLimit);
  EXPECT_EQ(log.lines().front().text, "5");
  EXPECT_EQ(log.lines().back().text, std::to_string(Log::kDefaultCaptureLimit + 4));

  // A lower limit drops the oldest at once; the level of each line stays with it.
  log.SetCaptureLimit(3);
  log.Error("last");
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{std::to_string(Log::kDefaultCaptureLimit + 3),
                                                   std::to_string(Log::kDefaultCaptureLimit + 4), "last"}));
  EXPECT_EQ(log.Texts(engine::LogLevel::Error), std::vector<std::string>{"last"});

  // 0 keeps everything.
  log.SetCaptureLimit(0);
  for (int i = 0; i < 10; ++i) log.Info("more");
  EXPECT_EQ(log.lines().size(), 13u);
}

}  // namespace
