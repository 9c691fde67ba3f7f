// A service that announces a huge Content-Length on every answer and then sends almost
// nothing. The client must not take the announcement as a size to set aside: with many
// answers in flight that would claim gigabytes of address space before a byte arrived (and
// an allocation failure there would be thrown through libcurl). Every command still settles
// with the decoding error at its time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "commands/command_table.h"
#include "process_memory.h"
#include "raw_peer.h"
#include "test_support.h"

namespace tarnwick::testing {
namespace {

constexpr std::size_t kInFlight = 64;

// VmSize of /proc/self/status in KiB: address space claimed, touched or not.
std::size_t address_space_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoul(line.substr(7));
  }
  return 0;
}

TEST(AnnouncedLength, HugeAnnouncementsClaimNoAddressSpaceAndSettleAtTheTimeOut) {
  RawPeer peer(
      PeerSteps{send_bytes("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                           "67108864\r\n\r\n[]"),
                hold_open()});
  OutcomeLog log;
  auto state = make_state(peer.base_url(), 2000);
  const std::size_t before_kib = address_space_kib();
  for (std::size_t i = 0; i < kInFlight; ++i) {
    dispatch(*state, "login_fetch_servers", "{}", log.reply_for("servers"));
  }
  // Every head has arrived well before the time-out; the bodies never come.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const std::size_t during_kib = address_space_kib();
  ASSERT_TRUE(log.wait_for(kInFlight));
  state.reset();

  for (const auto& [tag, outcome] : log.entries()) {
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error_text().rfind("invalid servers payload: ", 0), 0u)
        << outcome.error_text();
  }
  std::printf("address space: %zu KiB before, %zu KiB with %zu answers in flight\n", before_kib,
              during_kib, kInFlight);
  if (!kUnderSanitizer) {
    // The peer's connection threads account for about 8 MiB each (CTest runs this with one
    // allocator arena); 64 bodies of 64 MiB set aside would add 4 GiB on top.
    EXPECT_LT(during_kib, before_kib + std::size_t{2} * 1024 * 1024);
  }
}

}  // namespace
}  // namespace tarnwick::testing
