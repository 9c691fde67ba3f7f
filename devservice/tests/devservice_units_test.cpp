// Pure parts of the development service: the launch course, options, redaction and the
// record helpers.
#include <gtest/gtest.h>

#include <algorithm>

#include "launch_timeline.h"
#include "options.h"
#include "request_journal.h"
#include "settings_records.h"
#include "world.h"

namespace tarnwick::devservice {
namespace {

using nlohmann::json;

// 5'250'000 bytes at the nominal 42 Mbit/s take exactly one second to download.
const LaunchPlan kPlan{"Borealis", "Ranger", 5'250'000, std::nullopt, {}};

// One sampled moment of the launch and what the snapshot must show there. Times count from the
// launch request.
struct StageRow {
  std::int64_t at_ms;
  const char* stage;
  const char* status;
  bool can_terminate;
};

// Samples both sides of the stage boundaries at 1200 and 4600 and of the game's exit, so a stage
// that starts a millisecond early or late there fails. The course is a function of plan and
// elapsed time, which lets the test ask for any moment without waiting.
TEST(LaunchTimeline, PassesEveryStageInOrderThenRunsAndFinishes) {
  const StageRow rows[] = {
      {0, "assetVerify", "preparing", true},
      {1199, "assetVerify", "preparing", true},
      {1200, "hashing", "preparing", true},
      {2600, "diff", "preparing", true},
      {3600, "download", "preparing", true},
      {4599, "download", "preparing", true},
      {4600, "deleteExtra", "preparing", true},
      {5400, "done.part", "preparing", true},
      {6200, "launching", "preparing", true},
      {7700, "running", "running", true},
      {7700 + kGameRunMs - 1, "running", "running", true},
      {7700 + kGameRunMs, "finished", "finished", false},
  };
  // The stages before the game last 1200 + 1400 + 1000 + 1000 + 800 + 800 + 1500 = 7700 ms. The
  // second 1000 is the download and follows from the plan's byte count, so another size in kPlan
  // would move every moment from 4600 on, here and in the tests below.
  EXPECT_EQ(time_until_running_ms(kPlan), 7700);
  for (const StageRow& row : rows) {
    SCOPED_TRACE(row.at_ms);
    const LaunchSnapshot snap = launch_snapshot(kPlan, row.at_ms);
    EXPECT_EQ(snap.stage, row.stage);
    EXPECT_EQ(snap.status, row.status);
    EXPECT_EQ(snap.can_terminate, row.can_terminate);
    EXPECT_EQ(snap.error, "");
  }
}

// The total is still 0 when diff begins at 2600 and is known by 3550, before the download begins
// at 3600, so a progress bar has its full length before the first byte counts.
TEST(LaunchTimeline, ByteCountsAreKnownAfterDiffAndRiseThroughTheDownload) {
  EXPECT_EQ(launch_snapshot(kPlan, 2600).total_download, 0);
  EXPECT_EQ(launch_snapshot(kPlan, 3550).total_download, 5'250'000);
  EXPECT_EQ(launch_snapshot(kPlan, 3600).current_download, 0);
  std::int64_t previous = 0;
  // Steps of 50 ms include both ends of the download, 3600 and 4600. The count may stand still
  // between two samples but may not fall, nor exceed the total.
  for (std::int64_t at = 3600; at <= 4600; at += 50) {
    const LaunchSnapshot snap = launch_snapshot(kPlan, at);
    EXPECT_GE(snap.current_download, previous) << at;
    EXPECT_LE(snap.current_download, snap.total_download) << at;
    previous = snap.current_download;
  }
  // 4100 is 500 ms into a 1000 ms download, so half of 5'250'000 is due. The tolerance of one byte
  // leaves room for rounding.
  EXPECT_NEAR(static_cast<double>(launch_snapshot(kPlan, 4100).current_download), 2'625'000, 1);
  EXPECT_EQ(launch_snapshot(kPlan, 4600).current_download, 5'250'000);
  // The count stays at the total after the download stage, here with the game already running.
  EXPECT_EQ(launch_snapshot(kPlan, 9000).current_download, 5'250'000);
}

// One moment before the download, one within it and one after it. The speed within may waver, so
// the test accepts a band of 5 Mbit/s to either side of the nominal value rather than the exact
// figure.
TEST(LaunchTimeline, ReportsASpeedOnlyWhileDownloading) {
  EXPECT_EQ(launch_snapshot(kPlan, 2000).speed_mbps, 0);
  const double speed = launch_snapshot(kPlan, 4000).speed_mbps;
  EXPECT_GT(speed, kNominalSpeedMbps - 5);
  EXPECT_LT(speed, kNominalSpeedMbps + 5);
  EXPECT_EQ(launch_snapshot(kPlan, 8000).speed_mbps, 0);
}

TEST(LaunchTimeline, LogNamesEachStageThenTheDownloadAndTheGame) {
  // Taken at the moment the game exits, so the log is complete, with the exit line included.
  const std::vector<std::string> logs = launch_snapshot(kPlan, 7700 + kGameRunMs).logs;
  const std::vector<std::string> expected_in_order = {
      "Launch requested: Borealis as Ranger",
      "Download stage: assetVerify",
      "Download stage: hashing",
      "Download stage: diff",
      "Total download: 5250000",
      "Download stage: download",
      "\x1b[32mDownload complete\x1b[0m",
      "Download stage: deleteExtra",
      "Download stage: done.part",
      "Download stage: launching",
      "\x1b[32mMinecraft process started\x1b[0m",
      "Minecraft process finished with exit code 0",
  };
  // Each search starts where the previous line was found, which proves the order while other lines
  // may stand in between. That works because the expected lines all differ: a repeated one would
  // match the same entry twice.
  auto from = logs.begin();
  for (const std::string& line : expected_in_order) {
    from = std::find(from, logs.end(), line);
    ASSERT_NE(from, logs.end()) << "missing or out of order: " << line;
  }
  // Lines arrive over time: half-way through the download the game lines are not there.
  const std::vector<std::string> early = launch_snapshot(kPlan, 4100).logs;
  EXPECT_LT(early.size(), logs.size());
  EXPECT_EQ(std::count(early.begin(), early.end(), "\x1b[32mDownload complete\x1b[0m"), 0);
}

// The failure falls after 1500, where the launch is still preparing, and no later than 2000, whose
// log already equals the one at 60'000. Both moments lie in the hashing stage, which runs from
// 1200 to 2600.
TEST(LaunchTimeline, BrokenSectorFailsWhileHashing) {
  LaunchPlan broken = kPlan;
  broken.failure = "manifest signature mismatch";
  EXPECT_EQ(launch_snapshot(broken, 1500).status, "preparing");
  const LaunchSnapshot failed = launch_snapshot(broken, 60'000);
  EXPECT_EQ(failed.status, "error");
  EXPECT_EQ(failed.error, "manifest signature mismatch");
  EXPECT_FALSE(failed.can_terminate);
  ASSERT_FALSE(failed.logs.empty());
  EXPECT_EQ(failed.logs.back(), "Launch failed: manifest signature mismatch");
  EXPECT_EQ(failed.logs, launch_snapshot(broken, 2000).logs);  // nothing follows a failure
}

// The optional third argument of launch_snapshot is the moment of the terminate request. Asking 50
// seconds later shows that time no longer moves the launch on: status, log end and byte count stay
// as they were at the stop.
TEST(LaunchTimeline, TerminateFreezesTheLaunchAndEndsTheLog) {
  struct Row {
    std::int64_t stopped_at;
    const char* last_line;
  };
  // The game starts at 7700, so a stop at 9000 ends a running process: 143 is 128 + 15, the
  // shell's form of an exit by SIGTERM. A stop at 2000 comes before there is a process and has no
  // exit code to report.
  const Row rows[] = {{9000, "Minecraft process finished with exit code 143"},
                      {2000, "Launch cancelled before the game started"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stopped_at);
    const LaunchSnapshot later = launch_snapshot(kPlan, row.stopped_at + 50'000, row.stopped_at);
    EXPECT_EQ(later.status, "finished");
    EXPECT_FALSE(later.can_terminate);
    // Must be an ASSERT: with fewer than two lines the unsigned size() - 2 below would wrap round
    // and index far outside the log.
    ASSERT_GE(later.logs.size(), 2u);
    EXPECT_EQ(later.logs[later.logs.size() - 2], "Terminate requested");
    EXPECT_EQ(later.logs.back(), row.last_line);
    EXPECT_EQ(later.current_download, launch_snapshot(kPlan, row.stopped_at).current_download);
  }
}

// The steady lines of a running game: every line its own, at an even pace from the start,
// none after the exit.
std::int64_t steady_lines_in(const std::vector<std::string>& logs) {
  // The word "tick" between spaces is what tells a steady line from the fixed ones. A change to
  // the wording in steady_game_line must keep it, or the counts below drop to 0.
  return std::count_if(logs.begin(), logs.end(), [](const std::string& line) {
    return line.find(" tick ") != std::string::npos;
  });
}

// The n-th steady line is due n × 100 ms after the game starts: none at 99, one at 100, still ten
// at 1050. The 600th would fall on 60'000, the very moment of the exit, and is left out, so the
// count stays at 599 however late the log is read.
TEST(LaunchTimeline, AGameWithALogRateAddsLinesAtAnEvenPaceUntilItExits) {
  LaunchPlan plan = kPlan;
  plan.game = GameCourse{60'000, 10};  // a line every 100 ms for a minute
  struct Row {
    std::int64_t game_ms;  // after the game started
    std::int64_t steady_lines;
    const char* status;
  };
  const Row rows[] = {
      {0, 0, "running"},         {99, 0, "running"},         {100, 1, "running"},
      {1000, 10, "running"},     {1050, 10, "running"},      {59'999, 599, "running"},
      {60'000, 599, "finished"}, {600'000, 599, "finished"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.game_ms);
    const LaunchSnapshot snap = launch_snapshot(plan, 7700 + row.game_ms);
    EXPECT_EQ(steady_lines_in(snap.logs), row.steady_lines);
    EXPECT_EQ(snap.status, row.status);
  }

  const std::vector<std::string> logs = launch_snapshot(plan, 7700 + 60'000).logs;
  // The fixed lines keep their moments among the steady ones: "Setting user" at 1.5 s
  // follows the 14th steady line and precedes the 15th, which shares its moment.
  const auto setting_user =
      std::find(logs.begin(), logs.end(), "[Render thread/INFO]: Setting user: Ranger");
  ASSERT_NE(setting_user, logs.end());
  EXPECT_EQ(steady_lines_in({logs.begin(), setting_user}), 14);
  EXPECT_EQ(logs.back(), "Minecraft process finished with exit code 0");
  std::vector<std::string> distinct;
  std::copy_if(logs.begin(), logs.end(), std::back_inserter(distinct),
               [](const std::string& line) { return line.find(" tick ") != std::string::npos; });
  // Sorting brings equal lines together, since adjacent_find compares neighbours only.
  std::sort(distinct.begin(), distinct.end());
  EXPECT_EQ(std::adjacent_find(distinct.begin(), distinct.end()), distinct.end())
      << "a steady line repeats";
  // The log only grows: an earlier moment's log is the start of a later one.
  const std::vector<std::string> earlier = launch_snapshot(plan, 7700 + 30'123).logs;
  // This form of std::equal reads as many lines from logs as earlier holds, so the first log has
  // to be taken at the earlier moment of the two.
  EXPECT_TRUE(std::equal(earlier.begin(), earlier.end(), logs.begin()));
}

TEST(LaunchTimeline, LongRunsAndShortRunsEndWhenTheirCourseSays) {
  struct Row {
    GameCourse game;
    std::int64_t at_least_lines;  // in the log when the game exits
    const char* absent;           // a fixed line the run ends before, or ""
  };
  // The first row gives 1800 s × 28 = 50'400 steady lines, above the 50'000 asked for even without
  // the fixed ones. The second has a rate of 0, which adds no steady lines, so its log holds fixed
  // lines only.
  const Row rows[] = {
      // half an hour at 28 lines a second: the soak's 50 000-line log
      {{30 * 60'000, 28}, 50'000, ""},
      // ten seconds: the exit comes before the later fixed lines
      {{10'000, 0}, 0, "[Render thread/INFO]: Loaded 1284 advancements"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.game.run_ms);
    LaunchPlan plan = kPlan;
    plan.game = row.game;
    // The last millisecond of the run still counts as running; the exit belongs to run_ms itself.
    EXPECT_EQ(launch_snapshot(plan, 7700 + row.game.run_ms - 1).status, "running");
    const LaunchSnapshot ended = launch_snapshot(plan, 7700 + row.game.run_ms);
    EXPECT_EQ(ended.status, "finished");
    EXPECT_GE(static_cast<std::int64_t>(ended.logs.size()), row.at_least_lines);
    EXPECT_EQ(ended.logs.back(), "Minecraft process finished with exit code 0");
    if (row.absent[0] != '\0') {
      EXPECT_EQ(std::count(ended.logs.begin(), ended.logs.end(), row.absent), 0);
    }
  }
}

// Pins the text for given indices, as the same index must give the same line whenever a snapshot
// is rebuilt. The tick rises from 100 at index 0 to 135 at index 5, and the warning is wrapped in
// a yellow escape and its reset.
TEST(LaunchTimeline, SteadyLinesLookLikeAGameLogAndCarryColourLikeIt) {
  EXPECT_EQ(steady_game_line(0),
            "[Server thread/INFO]: Saving chunks for level 'overworld' at tick 100");
  EXPECT_EQ(steady_game_line(5),
            "\x1b[33m[Server thread/WARN]: Entity minecraft:zombie moved wrongly at tick "
            "135\x1b[0m");
  EXPECT_NE(steady_game_line(7), steady_game_line(0));
}

// Mixes "--name value" with "--name=value" in one call, so a parser that takes one argument too
// many or too few after either form loses the next option. Port 0 is a valid value, not a missing
// one.
TEST(Options, ParsesEveryOptionInBothForms) {
  const auto parsed =
      parse_options({"--host", "0.0.0.0", "--port=0", "--world", "w.json", "--state-dir=/tmp/s",
                     "--time-scale", "50", "--game-run-seconds", "1800", "--game-log-rate=28"});
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(parsed.value().host, "0.0.0.0");
  EXPECT_EQ(parsed.value().port, 0);
  EXPECT_EQ(parsed.value().world_file, std::filesystem::path("w.json"));
  EXPECT_EQ(parsed.value().state_dir, std::filesystem::path("/tmp/s"));
  EXPECT_EQ(parsed.value().time_scale, 50);
  EXPECT_EQ(parsed.value().game_run_seconds, 1800);
  EXPECT_EQ(parsed.value().game_log_rate, 28);

  // An empty argument list is valid and yields the defaults, among them a loopback host, so
  // listening on other interfaces has to be asked for.
  const auto defaults = parse_options({});
  ASSERT_TRUE(defaults.has_value());
  EXPECT_EQ(defaults.value().host, "127.0.0.1");
  EXPECT_EQ(defaults.value().port, 8080);
  EXPECT_EQ(defaults.value().time_scale, 1);
  EXPECT_EQ(defaults.value().game_run_seconds, 30);
  EXPECT_EQ(defaults.value().game_log_rate, 0);
}

TEST(Options, RejectsBadInputWithATextNamingTheOption) {
  // Several rows sit just outside a limit: 65536 is one above the highest TCP port, 86401 one
  // second more than a day. "nan" and "inf" are here because floating-point parsers commonly
  // accept them, and a NaN slips through a plain "less than" check.
  const std::pair<std::vector<std::string>, const char*> rows[] = {
      {{"--port", "http"}, "--port"},
      {{"--port", "65536"}, "--port"},
      {{"--port", "-1"}, "--port"},
      {{"--port"}, "--port needs a value"},
      {{"--time-scale", "0"}, "--time-scale"},
      {{"--time-scale=nan"}, "--time-scale"},
      {{"--verbose"}, "unknown option '--verbose'"},
      {{"--world="}, "--world"},
      {{"--game-run-seconds", "0"}, "--game-run-seconds"},
      {{"--game-run-seconds", "86401"}, "--game-run-seconds"},
      {{"--game-log-rate", "-1"}, "--game-log-rate"},
      {{"--game-log-rate=inf"}, "--game-log-rate"},
  };
  for (const auto& [args, expected] : rows) {
    SCOPED_TRACE(args[0]);
    const auto parsed = parse_options(args);
    ASSERT_FALSE(parsed.has_value());
    // Looks for a part of the message, so its wording may change as long as it still names the
    // option.
    EXPECT_NE(parsed.error().find(expected), std::string::npos) << parsed.error();
  }
}

// A relative first argument is passed over in favour of the home directory, as the XDG rules
// demand absolute paths. With neither value there is no default at all, and the caller gets
// nullopt rather than a path in the working directory.
TEST(Options, StateDirFollowsXdgThenHome) {
  EXPECT_EQ(default_state_dir("/x/state", "/home/u"),
            std::filesystem::path("/x/state/tarnwick-devservice"));
  EXPECT_EQ(default_state_dir("relative", "/home/u"),
            std::filesystem::path("/home/u/.local/state/tarnwick-devservice"));
  EXPECT_EQ(default_state_dir(nullptr, "/home/u"),
            std::filesystem::path("/home/u/.local/state/tarnwick-devservice"));
  EXPECT_EQ(default_state_dir(nullptr, nullptr), std::nullopt);
}

// Members match by name whatever their case and with text before the word, as in "newPassword",
// and a number is blanked like a string. The search through the whole dump also catches a password
// copied to some other place.
TEST(Redaction, BlanksEveryPasswordMemberAtAnyDepth) {
  const json body = {{"login", "demo"},
                     {"password", "north-star"},
                     {"nested", {{"newPassword", "x"}, {"list", {{{"PASSWORD", 5}}}}}}};
  const json redacted = redact_passwords(body);
  EXPECT_EQ(redacted["login"], "demo");
  EXPECT_EQ(redacted["password"], kRedacted);
  EXPECT_EQ(redacted["nested"]["newPassword"], kRedacted);
  EXPECT_EQ(redacted["nested"]["list"][0]["PASSWORD"], kRedacted);
  EXPECT_EQ(redacted.dump().find("north-star"), std::string::npos);
}

// A form body cannot be searched for password members, so it is stored as null instead of as text.
// The request itself still gets its entry, and the sequence numbers rise in the order of
// recording.
TEST(Redaction, JournalKeepsNoPartOfABodyThatIsNotJson) {
  RequestJournal journal;
  journal.record("POST", "/api/auth/authorize", "login=demo&password=north-star");
  journal.record("GET", "/api/servers", "");
  const json entries = journal.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0]["body"].is_null());
  EXPECT_EQ(entries[1]["path"], "/api/servers");
  EXPECT_LT(entries[0]["seq"].get<int>(), entries[1]["seq"].get<int>());
}

// The lists are rebuilt from the entries, so "STALE" disappears. An entry that is disabled or
// whose name is not a string is left out, "B" stays before "A" as no sorting takes place, and a
// record without entries gets an empty list.
TEST(SettingsRecords, EnabledListsFollowTheEntriesInOrder) {
  const json record = {
      {"flags",
       {{{"name", "FULLSCREEN"}, {"enabled", true}},
        {{"name", "AUTO_ENTER"}, {"enabled", false}},
        {{"name", 7}, {"enabled", true}}}},
      {"optionals", {{{"name", "B"}, {"enabled", true}}, {{"name", "A"}, {"enabled", true}}}},
      {"enabledFlags", {"STALE"}},
  };
  const json out = with_enabled_lists(record);
  EXPECT_EQ(out["enabledFlags"], json({"FULLSCREEN"}));
  EXPECT_EQ(out["enabledOptionals"], json({"B", "A"}));
  EXPECT_EQ(out["flags"], record["flags"]);
  EXPECT_EQ(with_enabled_lists(json::object())["enabledFlags"], json::array());
}

// An empty object is a valid change that alters nothing. A member of the wrong type or a body that
// is not an object gives nullopt, which keeps a refused change distinct from an unchanged result.
TEST(SettingsRecords, RuntimeMergeStoresOnlyTheMembersSent) {
  const json base = {{"debugEnabled", false}, {"closeAfterLaunch", false}};
  EXPECT_EQ(merge_runtime_settings(base, {{"closeAfterLaunch", true}}),
            json({{"debugEnabled", false}, {"closeAfterLaunch", true}}));
  EXPECT_EQ(merge_runtime_settings(base, json::object()), base);
  EXPECT_EQ(merge_runtime_settings(base, {{"debugEnabled", "yes"}}), std::nullopt);
  EXPECT_EQ(merge_runtime_settings(base, json::array()), std::nullopt);
}

// A relative reference is joined to the host and port passed in, while a full address is returned
// untouched, so pictures kept elsewhere still load.
TEST(SettingsRecords, AssetReferencesBecomeAddressesOfThisService) {
  EXPECT_EQ(asset_url("skins/ranger.png", "127.0.0.1:8080"),
            "http://127.0.0.1:8080/api/assets/skins/ranger.png");
  EXPECT_EQ(asset_url("https://cdn.example/s.png", "h:1"), "https://cdn.example/s.png");
  EXPECT_EQ(asset_url("", "h:1"), "");
}

// Each row must be refused with a text that points into the document, such as "sectors[0]" with
// its zero-based index, so whoever edits a seed can find the entry.
TEST(World, RejectsMalformedSeedsWithTheFaultyEntry) {
  const std::pair<json, const char*> rows[] = {
      {json::array(), "must be a JSON object"},
      {{{"authMethods",
         {{{"name", "a"},
           {"displayName", "A"},
           {"features", json::array()},
           {"details", nullptr}}}}},
       "authMethods[0]"},
      {{{"users", {{{"login", "x"}, {"uuid", "u"}}}}}, "users[0]"},
      {{{"sectors", {{{"title", "no id"}}}}}, "sectors[0]"},
      {{{"sectors", {{{"uuid", "s"}, {"downloadBytes", -1}}}}}, "downloadBytes"},
  };
  for (const auto& [doc, expected] : rows) {
    SCOPED_TRACE(expected);
    const auto world = parse_world(doc, "/");
    ASSERT_FALSE(world.has_value());
    EXPECT_NE(world.error().find(expected), std::string::npos) << world.error();
  }
}

// Guards the seed file rather than the parser: removing its hidden sign-in method, its user with
// two profiles or its broken sector would leave those launcher cases with no data.
TEST(World, ShippedSeedHasWhatTheLauncherExercises) {
  const auto world =
      load_world(std::filesystem::path(TARNWICK_DEVSERVICE_SOURCE_DATA_DIR) / "world.json");
  ASSERT_TRUE(world.has_value()) << world.error();
  const World& w = world.value();
  EXPECT_TRUE(std::any_of(w.auth_methods.begin(), w.auth_methods.end(),
                          [](const json& m) { return m["visible"] == false; }));
  EXPECT_TRUE(std::any_of(w.users.begin(), w.users.end(),
                          [](const User& u) { return u.profiles.size() >= 2; }));
  EXPECT_TRUE(std::any_of(w.sectors.begin(), w.sectors.end(),
                          [](const Sector& s) { return s.broken_reason.has_value(); }));
  // A sector whose record holds a name and nothing else shows how the launcher copes when every
  // optional member is absent.
  EXPECT_TRUE(std::any_of(w.sectors.begin(), w.sectors.end(), [](const Sector& s) {
    return s.record.size() == 1 && s.record.contains("name");
  }));
  for (const Sector& s : w.sectors) {
    EXPECT_FALSE(s.record.contains("brokenReason")) << s.id;  // seed-only members stay inside
  }
}

}  // namespace
}  // namespace tarnwick::devservice
