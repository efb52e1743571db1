/*
 * Checks the parsers that turn the kernel's memory text into byte counts, then the figure for the
 * running machine, then the wording of sizes. The parsers take their text as arguments, so their
 * results do not depend on the machine.
 */
#include "system/memory_room.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(MemoryRoom, ReadsTheSystemsFiguresInBytes) {
  // The three figures differ, so reading the wrong line would show.
  const char* meminfo =
      "MemTotal:       24581060 kB\n"
      "MemFree:        20000000 kB\n"
      "MemAvailable:   22519108 kB\n";
  EXPECT_EQ(MemAvailableOf(meminfo), 22519108ull * 1024);
  EXPECT_EQ(MemAvailableOf("MemTotal: 1 kB\n"), std::nullopt);
  EXPECT_EQ(MemAvailableOf("MemAvailable: lots\n"), std::nullopt);
  EXPECT_EQ(VmSizeOf("Name:\tx\nVmPeak:\t   9000 kB\nVmSize:\t   8000 kB\n"), 8000ull * 1024);
}

TEST(MemoryRoom, AGroupsRoomIsItsLimitLessItsUsage) {
  EXPECT_EQ(GroupRoomOf("8589934592\n", "1073741824\n"), 7516192768ull);
  EXPECT_EQ(GroupRoomOf("max\n", "1073741824\n"), std::nullopt);  // no limit
  EXPECT_EQ(GroupRoomOf("1000\n", "2000\n"), 0u);                 // over its limit already
  EXPECT_EQ(GroupRoomOf("", ""), std::nullopt);                   // no such group
}

TEST(MemoryRoom, ThisMachineTellsSomeRoom) {
  const auto room = MemoryRoom();
  ASSERT_TRUE(room.has_value());
  EXPECT_GT(*room, 0u);
}

TEST(BytesText, ReadsAsPeopleReadSizes) {
  EXPECT_EQ(BytesText(900), "900 bytes");
  EXPECT_EQ(BytesText(512'000'000), "512 MB");
  // 10 GiB reads as 10.7 GB because the units are powers of 1000, not 1024.
  EXPECT_EQ(BytesText(10'737'418'240), "10.7 GB");
  EXPECT_EQ(BytesText(6'200'000'000), "6.2 GB");
}

}  // namespace
}  // namespace orvane
