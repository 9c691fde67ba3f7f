// The flag cell's lock and its poisoned marker.
#include "core/flag_cell.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick {
namespace {

TEST(FlagCell, AHolderThatThrowsPoisonsTheCellForEveryLaterLocker) {
  FlagCell<std::optional<std::string>> cell(std::nullopt);
  // The result of with_lock tells whether the callable ran, not anything about the value.
  ASSERT_TRUE(cell.with_lock([](auto& value) { value = "first"; }));

  // The exception still reaches the caller; the cell is marked because the value may have been
  // left half changed.
  EXPECT_THROW(cell.with_lock([](auto& value) {
    value = "half-written";
    throw std::runtime_error("interrupted");
  }),
               std::runtime_error);

  EXPECT_TRUE(cell.poisoned());
  bool ran = false;
  EXPECT_FALSE(cell.with_lock([&](auto&) { ran = true; }));
  // A second try shows that being refused does not clear the mark.
  EXPECT_FALSE(cell.with_lock([&](auto&) { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST(FlagCell, NormalUseNeverPoisons) {
  FlagCell<bool> cell(false);
  // Starts as the opposite of the stored value, so false can only have come from the cell.
  bool seen = true;
  EXPECT_TRUE(cell.with_lock([&](bool& value) { seen = value; }));
  EXPECT_FALSE(seen);
  EXPECT_TRUE(cell.with_lock([](bool& value) { value = true; }));
  EXPECT_TRUE(cell.with_lock([&](bool& value) { seen = value; }));
  EXPECT_TRUE(seen);
  EXPECT_FALSE(cell.poisoned());
}

TEST(FlagCell, ConcurrentWritersAreSerialised) {
  FlagCell<long> cell(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // Without the lock these increments would race and could be lost; 4 threads times 10000 must
      // give exactly 40000.
      for (int i = 0; i < 10000; ++i) cell.with_lock([](long& value) { ++value; });
    });
  }
  for (auto& thread : threads) thread.join();
  long total = 0;
  cell.with_lock([&](long& value) { total = value; });
  EXPECT_EQ(total, 40000);
}

}  // namespace
}  // namespace tarnwick
