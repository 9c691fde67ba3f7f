// The development service over real loopback HTTP, in-process: every endpoint's status and
// answer shape, then the sign-in, session, settings and launch scenarios.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>

#include "clock.h"
#include "dev_service.h"
#include "launch_timeline.h"
#include "world.h"

namespace tarnwick::devservice {
namespace {

using nlohmann::json;

// Seed members the tests address.
constexpr const char* kDemoUuid = "5b1f3c2e-8d4a-4f6b-9c1d-2e3f4a5b6c7d";
// Tests that advance the clock to this sector's running game pass 20971520 to
// time_until_running_ms, so a change to its download size in the seed needs the same change there.
constexpr const char* kEmber = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
// The whole-launch test expects 52428800 for this sector both as the final byte count and in the
// log line with the total.
constexpr const char* kBorealis = "d3b07384-d113-4ec6-a5a4-9c7e1f2a3b4c";
constexpr const char* kFrontier = "e4eaaaf2-d142-41e1-8a3f-7e6f1c2b3a4d";  // broken
// Percent-encoded UTF-8, two bytes a letter: %D0%90 is the first one, U+0410. This sector is
// addressed by its name because its record holds nothing else that could serve as an id.
constexpr const char* kArchiveEncoded = "%D0%90%D1%80%D1%85%D0%B8%D0%B2";  // "Архив"

// mkdtemp writes the random part over the six X characters in place, which is why the pattern is a
// mutable string and not a literal. The directory stays until the caller removes it.
std::filesystem::path fresh_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "devservice-XXXXXX").string();
  return mkdtemp(pattern.data());
}

// Drops terminal colour sequences, that is ESC, "[", digits or semicolons, then "m". For example,
// ESC[32mdone ESC[0m loses both sequences and keeps the word, so log lines can be compared as
// plain text.
std::string strip_colours(const std::string& line) {
  static const std::regex colour("\x1b\\[[0-9;]*m");
  return std::regex_replace(line, colour, "");
}

// A running service on a free loopback port with its own state directory. restart() keeps
// the directory, as a service restarted on the same machine would.
class ServiceTest : public ::testing::Test {
 protected:
  // The directory is made here and not in start(), since restart() runs start() again and has to
  // find the earlier files. A fatal failure inside start() leaves only that function, but
  // GoogleTest then skips the test body.
  void SetUp() override {
    state_dir_ = fresh_dir();
    start();
  }
  // The service stops before its directory goes, so no request can still be writing there.
  // remove_all also copes with the test that puts a regular file at this path.
  void TearDown() override {
    stop();
    std::filesystem::remove_all(state_dir_);
  }

  void start() {
    auto world =
        load_world(std::filesystem::path(TARNWICK_DEVSERVICE_SOURCE_DATA_DIR) / "world.json");
    ASSERT_TRUE(world.has_value()) << world.error();
    // Each start reads the seed afresh and moves it into the new service, so whatever a test still
    // finds after restart() came through the state directory. The request log is not reset and
    // keeps growing across restarts.
    service_ = std::make_unique<DevService>(std::move(world.value()), StateFiles(state_dir_),
                                            clock(), &request_log_);
    // Port 0 lets the system pick a free port, so test processes running side by side do not
    // collide. The real number is known once bind returns, before the serving thread exists.
    const auto port = service_->bind("127.0.0.1", 0);
    ASSERT_TRUE(port.has_value()) << port.error();
    port_ = port.value();
    runner_ = std::thread([this] { service_->run(); });
    // run() blocks in its own thread, so without this wait the first request could be sent before
    // the service is ready for it.
    service_->wait_until_running();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
  }
  // Order matters: the client is dropped first, stop() makes run() return, the join waits for
  // that, and only then is the service destroyed. A second call finds service_ null and returns,
  // which lets a test stop the service itself before TearDown does.
  void stop() {
    if (!service_) return;
    client_.reset();
    service_->stop();
    runner_.join();
    service_.reset();
  }
  // The new service binds port 0 again, so port_ may change. An address built from the old port
  // must not be used after this call.
  void restart() {
    stop();
    start();
  }

  // Virtual so that a derived fixture can supply another time source. The override takes effect
  // because start() is reached from SetUp and not from a constructor. The manual clock is moved by
  // the tests through advance_ms.
  virtual const Clock& clock() { return manual_clock_; }

  httplib::Result get(const std::string& path) { return client_->Get("/api" + path); }
  httplib::Result post(const std::string& path, const json& body) {
    return client_->Post("/api" + path, body.dump(), "application/json");
  }
  // Sends no body and no JSON content type, for calls such as user-exit and terminate that carry
  // no data.
  httplib::Result post(const std::string& path) { return client_->Post("/api" + path); }

  // Parsing with exceptions off turns malformed text into a discarded value, which is neither
  // object nor array, so a later check fails instead of the test aborting on a throw. With no
  // answer the result is null and a failure is already recorded.
  json body_of(const httplib::Result& res) {
    EXPECT_TRUE(res) << "no answer";
    return res ? json::parse(res->body, nullptr, false) : json();
  }
  // No HTTP status is -1, so a lost connection shows up as a failed comparison and the empty
  // result is not dereferenced.
  int status_of(const httplib::Result& res) { return res ? res->status : -1; }

  // The method is JSON and not a string so that null can be passed, which asks for the method
  // selected earlier. A failed ASSERT leaves only this helper; the calling test goes on. Signing
  // in again replaces the current user.
  void sign_in(const std::string& login, const std::string& password,
               const json& method = "tarnwick") {
    const auto res =
        post("/auth/authorize", {{"login", login}, {"password", password}, {"methodName", method}});
    ASSERT_EQ(status_of(res), 200) << (res ? res->body : "");
  }
  json launch_state() { return body_of(get("/runtime/launch/state")); }

  // Members are destroyed in reverse order, so the clock and the request log declared above
  // service_ outlive it. Keep them above it: the service goes on using both while it runs.
  ManualClock manual_clock_;
  std::filesystem::path state_dir_;
  std::ostringstream request_log_;
  std::unique_ptr<DevService> service_;
  std::thread runner_;
  int port_ = 0;
  std::unique_ptr<httplib::Client> client_;
};

// ---- endpoint table --------------------------------------------------------------------

enum class Shape {
  kError,           // {"error": text}
  kMethods,         // array of complete AuthMethod records
  kUser,            // object with the user's uuid
  kProfiles,        // array of profile records with id or uuid, name
  kProfilesObject,  // {"profiles": [...]}
  kSectors,         // array of sector records
  kSector,          // one sector record with uuid
  kNameOnlySector,  // {"name": ...} only
  kSettings,        // settings record with its arrays and enabled lists
  kLaunchState,     // launch state record
  kRuntime,         // {debugEnabled, closeAfterLaunch}
  kObject,          // any object
  kJournal,         // array of {seq, method, path, body}
};

// The ASSERT on the container type comes before the member reads because indexing a const JSON
// value of the wrong type throws. Members are checked with EXPECT, so one run reports several
// wrong ones together.
void expect_shape(Shape shape, const json& v) {
  switch (shape) {
    case Shape::kError:
      ASSERT_TRUE(v.is_object());
      EXPECT_TRUE(v["error"].is_string());
      break;
    case Shape::kMethods:
      ASSERT_TRUE(v.is_array());
      ASSERT_GE(v.size(), 2u);
      for (const json& m : v) {
        // The details member may hold a value of whatever type, null included, so only its
        // presence is required.
        EXPECT_TRUE(m["name"].is_string() && m["displayName"].is_string() &&
                    m["visible"].is_boolean() && m["features"].is_array() && m.contains("details"))
            << m;
      }
      break;
    case Shape::kUser:
      ASSERT_TRUE(v.is_object());
      EXPECT_EQ(v["uuid"], kDemoUuid);
      // The seed keeps the password next to the user's public data, so this guards against the
      // whole seed record being handed out.
      EXPECT_FALSE(v.contains("password"));
      break;
    case Shape::kProfilesObject:
      ASSERT_TRUE(v.is_object());
      expect_shape(Shape::kProfiles, v["profiles"]);
      break;
    case Shape::kProfiles:
      ASSERT_TRUE(v.is_array());
      // An empty array would skip the loop below and pass without a single profile having been
      // looked at.
      ASSERT_FALSE(v.empty());
      for (const json& p : v) {
        EXPECT_TRUE(p.contains("id") || p.contains("uuid")) << p;
        EXPECT_TRUE(p["name"].is_string()) << p;
      }
      break;
    case Shape::kSectors:
      ASSERT_TRUE(v.is_array());
      ASSERT_GE(v.size(), 3u);
      // Only the first sector is examined in depth, because the list may hold a sector with
      // nothing but a name, which has no uuid or properties.
      EXPECT_TRUE(v[0]["uuid"].is_string());
      EXPECT_TRUE(v[0]["properties"]["card_image"].is_string());
      EXPECT_TRUE(v[0]["fullinfo"]["type"].is_string());
      break;
    case Shape::kSector:
      ASSERT_TRUE(v.is_object());
      // Ties this shape to one sector: an endpoint row that uses it has to ask for kEmber.
      EXPECT_EQ(v["uuid"], kEmber);
      EXPECT_TRUE(v["title"].is_string());
      EXPECT_TRUE(v["properties"]["page_image"].is_string());
      break;
    case Shape::kNameOnlySector:
      // Compares the whole record and not just one member, so a seed-only member left in by
      // mistake, such as the download size, fails here.
      EXPECT_EQ(v, json({{"name", "Архив"}}));
      break;
    case Shape::kSettings:
      ASSERT_TRUE(v.is_object());
      EXPECT_TRUE(v["reservedMemoryMb"].is_number());
      EXPECT_TRUE(v["maxMemoryMb"].is_number());
      EXPECT_TRUE(v["javaVersions"].is_array());
      EXPECT_TRUE(v["selectedJavaPath"].is_string());
      EXPECT_TRUE(v["flags"].is_array());
      EXPECT_TRUE(v["optionals"].is_array());
      EXPECT_TRUE(v["enabledFlags"].is_array());
      EXPECT_TRUE(v["enabledOptionals"].is_array());
      break;
    case Shape::kLaunchState:
      ASSERT_TRUE(v.is_object());
      // The shape is also checked before a launch was ever started, so an idle service has to send
      // these as strings too, not as null or left out.
      for (const char* m : {"status", "stage", "error", "message", "launcherInfo"}) {
        EXPECT_TRUE(v[m].is_string()) << m;
      }
      for (const char* m : {"totalDownload", "currentDownload", "speedMbps"}) {
        EXPECT_TRUE(v[m].is_number()) << m;
      }
      EXPECT_TRUE(v["logs"].is_array());
      EXPECT_TRUE(v["canTerminate"].is_boolean());
      EXPECT_TRUE(v["debugEnabled"].is_boolean());
      break;
    case Shape::kRuntime:
      ASSERT_TRUE(v.is_object());
      EXPECT_TRUE(v["debugEnabled"].is_boolean());
      EXPECT_TRUE(v["closeAfterLaunch"].is_boolean());
      break;
    case Shape::kObject:
      EXPECT_TRUE(v.is_object());
      break;
    case Shape::kJournal:
      ASSERT_TRUE(v.is_array());
      // An empty array passes here. What the journal records, and in which order, is checked by
      // the password test further down.
      for (const json& e : v) EXPECT_TRUE(e["method"].is_string() && e["path"].is_string()) << e;
      break;
  }
}

struct EndpointCase {
  // Becomes the last part of the GoogleTest name, so it must be unique in the table and use only
  // letters, digits and underscores.
  const char* name;
  // When true, the test signs in as demo before sending the request. When false, the service has a
  // fresh state directory and no session.
  bool signed_in;
  const char* method;
  std::string path;
  std::optional<std::string> body;  // raw text; none: no body at all
  int status;
  Shape shape;
};

// Must stay above the table: namespace-scope objects in one source file are initialised from top
// to bottom, and the table copies this string while it is being built.
const std::string kLaunchEmber = json{
    {"serverUuid", kEmber},
    {"playerProfileId", nullptr},
    {"playerProfileName", nullptr}}.dump();

// Each row runs as its own test with a fresh service, so rows cannot influence each other and
// their order is free. A bare {} in the body column means no body, while "{}" sends an empty JSON
// object: try-authorize answers that with 400, but runtime settings accept it with 200 because no
// member is required.
const EndpointCase kEndpointCases[] = {
    {"methods", false, "GET", "/auth/methods", {}, 200, Shape::kMethods},
    {"select_method", false, "POST", "/auth/select-method", R"({"methodName":"legacy"})", 200,
     Shape::kObject},
    {"select_unknown_method", false, "POST", "/auth/select-method", R"({"methodName":"ldap"})", 404,
     Shape::kError},
    {"try_authorize_without_session", false, "POST", "/auth/try-authorize",
     R"({"refreshToken":null})", 401, Shape::kError},
    {"try_authorize_bad_body", false, "POST", "/auth/try-authorize", "{}", 400, Shape::kError},
    {"authorize", false, "POST", "/auth/authorize",
     R"({"login":"demo","password":"north-star","methodName":"tarnwick"})", 200, Shape::kUser},
    {"authorize_wrong_password", false, "POST", "/auth/authorize",
     R"({"login":"demo","password":"demo","methodName":"tarnwick"})", 401, Shape::kError},
    {"authorize_not_json", false, "POST", "/auth/authorize", "login=demo", 400, Shape::kError},
    {"user_exit", true, "POST", "/auth/user-exit", {}, 200, Shape::kObject},
    {"profiles_by_uuid",
     false,
     "GET",
     std::string("/profiles/by-uuid/") + kDemoUuid,
     {},
     200,
     Shape::kProfiles},
    {"profiles_by_unknown_uuid", false, "GET", "/profiles/by-uuid/nobody", {}, 404, Shape::kError},
    {"profiles_by_empty_uuid", false, "GET", "/profiles/by-uuid/", {}, 404, Shape::kError},
    {"current_user_profiles", true, "GET", "/profiles/current-user", {}, 200, Shape::kProfiles},
    {"current_user_profiles_signed_out",
     false,
     "GET",
     "/profiles/current-user",
     {},
     401,
     Shape::kError},
    {"profiles", true, "GET", "/profiles", {}, 200, Shape::kProfilesObject},
    {"servers", false, "GET", "/servers", {}, 200, Shape::kSectors},
    {"server_by_uuid",
     false,
     "GET",
     std::string("/servers/by-uuid/") + kEmber,
     {},
     200,
     Shape::kSector},
    {"server_name_only",
     false,
     "GET",
     std::string("/servers/by-uuid/") + kArchiveEncoded,
     {},
     200,
     Shape::kNameOnlySector},
    {"server_unknown", false, "GET", "/servers/by-uuid/nowhere", {}, 404, Shape::kError},
    {"settings",
     true,
     "GET",
     std::string("/servers/settings/by-uuid/") + kEmber,
     {},
     200,
     Shape::kSettings},
    {"settings_name_only_sector",
     true,
     "GET",
     std::string("/servers/settings/by-uuid/") + kArchiveEncoded,
     {},
     200,
     Shape::kSettings},
    {"settings_signed_out",
     false,
     "GET",
     std::string("/servers/settings/by-uuid/") + kEmber,
     {},
     401,
     Shape::kError},
    {"settings_unknown_sector",
     true,
     "GET",
     "/servers/settings/by-uuid/nowhere",
     {},
     404,
     Shape::kError},
    {"save_settings", true, "POST", std::string("/servers/settings/by-uuid/") + kEmber,
     R"({"reservedMemoryMb":2048})", 200, Shape::kObject},
    {"save_settings_null", true, "POST", std::string("/servers/settings/by-uuid/") + kEmber, "null",
     400, Shape::kError},
    {"launch", true, "POST", "/runtime/launch", kLaunchEmber, 200, Shape::kObject},
    {"launch_signed_out", false, "POST", "/runtime/launch", kLaunchEmber, 401, Shape::kError},
    {"launch_unknown_sector", true, "POST", "/runtime/launch",
     R"({"serverUuid":"x","playerProfileId":null,"playerProfileName":null})", 404, Shape::kError},
    {"launch_bad_body", true, "POST", "/runtime/launch", R"({"serverUuid":7})", 400, Shape::kError},
    {"launch_state_idle", false, "GET", "/runtime/launch/state", {}, 200, Shape::kLaunchState},
    {"terminate_without_launch",
     false,
     "POST",
     "/runtime/launch/terminate",
     {},
     409,
     Shape::kError},
    {"runtime_settings", false, "GET", "/runtime/settings", {}, 200, Shape::kRuntime},
    {"save_runtime_settings", false, "POST", "/runtime/settings", "{}", 200, Shape::kRuntime},
    {"save_runtime_settings_not_boolean", false, "POST", "/runtime/settings",
     R"({"debugEnabled":"on"})", 400, Shape::kError},
    {"journal", false, "GET", "/_dev/requests", {}, 200, Shape::kJournal},
    {"unknown_endpoint", false, "GET", "/nothing-here", {}, 404, Shape::kError},
};

class EndpointTest : public ServiceTest, public ::testing::WithParamInterface<EndpointCase> {};

TEST_P(EndpointTest, AnswersWithStatusAndShape) {
  const EndpointCase& c = GetParam();
  if (c.signed_in) sign_in("demo", "north-star");
  // A method other than GET is sent as POST. A present body goes out exactly as written, which is
  // how malformed text such as login=demo reaches the service; an absent one uses the call without
  // a body.
  httplib::Result res = std::string(c.method) == "GET" ? get(c.path)
                        : c.body ? client_->Post("/api" + c.path, *c.body, "application/json")
                                 : post(c.path);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, c.status) << res->body;
  // The match is exact, so a charset suffix would fail, and it covers the error rows too: errors
  // have to be JSON like other answers.
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
  expect_shape(c.shape, json::parse(res->body, nullptr, false));
}

// Uses the row's name in place of the default index, so a failure reads as .../launch_signed_out
// and can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Endpoints, EndpointTest, ::testing::ValuesIn(kEndpointCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- pictures --------------------------------------------------------------------------

struct PngSize {
  std::uint32_t width = 0, height = 0;
};

// Reads only the fixed start of a PNG: eight signature bytes, a four-byte length, "IHDR" at offset
// 12, then width at 16 and height at 20. The two numbers end at byte 24, hence the minimum size.
// Anything else gives nullopt.
std::optional<PngSize> png_size(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      bytes.compare(12, 4, "IHDR") != 0) {
    return std::nullopt;
  }
  // Joins four bytes, highest first: 00 00 00 40 gives 64. Each goes through uint8_t because char
  // may be signed, and a byte such as 0x80 would otherwise fill the upper bits with ones. Widening
  // before the shift keeps the top byte out of a signed int's sign bit.
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) |
           (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) |
           std::uint32_t(std::uint8_t(bytes[at + 3]));
  };
  return PngSize{be32(16), be32(20)};
}

TEST_F(ServiceTest, EveryServedPictureAddressAnswersAPngOpenToAnyOrigin) {
  struct Picture {
    std::string url;
    std::uint32_t width, height;  // 0: any size
  };
  std::vector<Picture> pictures;
  const json profiles = body_of(get(std::string("/profiles/by-uuid/") + kDemoUuid));
  for (const json& p : profiles) {
    // Skins have to be 64 by 64 and cloaks 64 by 32. A profile without one of the two members
    // simply adds no picture.
    if (p.contains("skin")) pictures.push_back({p["skin"], 64, 64});
    if (p.contains("cloakUrl")) pictures.push_back({p["cloakUrl"], 64, 32});
  }
  for (const json& s : body_of(get("/servers"))) {
    // A sector that has only a name carries no pictures, and indexing its missing properties would
    // not give a usable address.
    if (!s.contains("properties")) continue;
    pictures.push_back({s["properties"]["card_image"], 0, 0});
    pictures.push_back({s["properties"]["page_image"], 0, 0});
  }
  // Keeps the test from passing on an empty or nearly empty list, where the loop below would check
  // little or nothing.
  ASSERT_GE(pictures.size(), 6u);
  const std::string origin = "http://127.0.0.1:" + std::to_string(port_);
  for (const Picture& picture : pictures) {
    SCOPED_TRACE(picture.url);
    // rfind with position 0 tests for a prefix. The address has to carry the port chosen at this
    // start, so a fixed host or port in the service's answer would fail here.
    ASSERT_EQ(picture.url.rfind(origin + "/api/assets/", 0), 0u);
    // The client is already bound to host and port, so the origin is cut off and only the path
    // from /api/assets/ on is requested.
    const auto res = client_->Get(picture.url.substr(origin.size()));
    ASSERT_EQ(status_of(res), 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "*");
    const auto size = png_size(res->body);
    ASSERT_TRUE(size);
    if (picture.width) {
      EXPECT_EQ(size->width, picture.width);
      EXPECT_EQ(size->height, picture.height);
    }
  }
  // A parent step with its slash written as %2F has to be answered like a missing picture.
  EXPECT_EQ(status_of(get("/assets/skins/..%2Fworld.json")), 404);
}

// ---- sign-in and session ---------------------------------------------------------------

TEST_F(ServiceTest, SignInChecksPasswordAndMethodAgainstTheSeed) {
  struct Row {
    const char* login;
    const char* password;
    json method;
    const char* selected;  // select-method call before, or nullptr
    int status;
  };
  // The rows share one service, so a selected method or a session from one row is still there in
  // the next. Rows that name their method do not depend on that; rows with a null method select
  // one first. The "North-Star" row shows that passwords are compared with case.
  const Row rows[] = {
      {"demo", "north-star", "tarnwick", nullptr, 200},
      {"demo", "north-star", "legacy", nullptr, 200},
      {"demo", "North-Star", "tarnwick", nullptr, 401},
      {"nobody", "north-star", "tarnwick", nullptr, 401},
      {"warden", "staff-only", "staff", nullptr, 200},     // the hidden method
      {"warden", "staff-only", "tarnwick", nullptr, 401},  // not this user's method
      {"warden", "staff-only", nullptr, "staff", 200},     // null takes the selected method
      {"demo", "north-star", nullptr, "staff", 401},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.login) + " " + row.method.dump());
    if (row.selected) {
      ASSERT_EQ(status_of(post("/auth/select-method", {{"methodName", row.selected}})), 200);
    }
    const auto res =
        post("/auth/authorize",
             {{"login", row.login}, {"password", row.password}, {"methodName", row.method}});
    EXPECT_EQ(status_of(res), row.status);
  }
}

TEST_F(ServiceTest, PasswordsReachNeitherLogNorStateNorJournal) {
  ASSERT_EQ(status_of(post("/auth/select-method", {{"methodName", "tarnwick"}})), 200);
  sign_in("demo", "north-star");
  const json journal = body_of(get("/_dev/requests"));
  // The calls below are addressed by position, so the journal has to start with exactly these two,
  // in the order they were made.
  ASSERT_GE(journal.size(), 2u);
  EXPECT_EQ(journal[0]["path"], "/api/auth/select-method");
  EXPECT_EQ(journal[1]["path"], "/api/auth/authorize");
  EXPECT_EQ(journal[1]["body"]["login"], "demo");
  // The member stays, with a fixed text as its value, so a test can still see that a password was
  // sent. The search through the whole dump then covers places other than this member.
  EXPECT_EQ(journal[1]["body"]["password"], kRedacted);
  EXPECT_EQ(journal.dump().find("north-star"), std::string::npos);

  // Signing in has stored a session by now, and each file directly in the directory is searched as
  // raw text, whatever its name or layout.
  for (const auto& entry : std::filesystem::directory_iterator(state_dir_)) {
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("north-star"), std::string::npos) << entry.path();
  }

  ASSERT_EQ(status_of(client_->Delete("/api/_dev/requests")), 200);
  // The array must be empty right after the delete, so the delete call itself may not appear in
  // the journal either.
  const json cleared = body_of(get("/_dev/requests"));
  EXPECT_TRUE(cleared.empty()) << cleared;

  // The request log is a plain string stream without a lock. Stopping joins the serving thread
  // first, so nothing writes to it while it is read.
  stop();
  // Finding the call's line proves that the log was really written; without that, the missing
  // password in the next check would mean nothing.
  EXPECT_NE(request_log_.str().find("POST /api/auth/authorize 200"), std::string::npos);
  EXPECT_EQ(request_log_.str().find("north-star"), std::string::npos);
}

// A request log that takes its time over every piece it is given, as a log on a busy
// terminal or disk does, and can be read from another thread.
class SlowLog : public std::streambuf {
 public:
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 protected:
  // No put area is ever set, so writes arrive here directly instead of collecting in a buffer. The
  // sleep comes before the lock, so a reader is not held up and can see a half-written line, which
  // is the state the test needs to be able to catch.
  std::streamsize xsputn(const char* piece, std::streamsize size) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard lock(mutex_);
    text_.append(piece, static_cast<std::size_t>(size));
    return size;
  }
  // Single characters, such as the newline from std::endl, come this way and are passed on as a
  // piece of length one. For eof there is nothing to write, and not_eof returns a value that does
  // not signal failure.
  int overflow(int character) override {
    if (character == traits_type::eof()) return traits_type::not_eof(character);
    const char piece = traits_type::to_char_type(character);
    xsputn(&piece, 1);
    return character;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

// The launcher sends its next call only once the last one is answered (the close sends
// shutdown after user-exit's answer), and the tests read the log in that order: so a
// call's line is in the log before its answer leaves, however slow the log is.
TEST(RequestLog, HoldsACallsLineBeforeItsAnswerArrives) {
  // Builds its own service instead of using ServiceTest, because that fixture logs to a string
  // stream that cannot be read while the service runs.
  auto world =
      load_world(std::filesystem::path(TARNWICK_DEVSERVICE_SOURCE_DATA_DIR) / "world.json");
  ASSERT_TRUE(world.has_value()) << world.error();
  const auto state_dir = fresh_dir();
  ManualClock clock;
  SlowLog log;
  // The buffer, this stream and the clock are declared before the service, so they are destroyed
  // after it.
  std::ostream log_stream(&log);
  DevService service(std::move(world.value()), StateFiles(state_dir), clock, &log_stream);
  const auto port = service.bind("127.0.0.1", 0);
  ASSERT_TRUE(port.has_value()) << port.error();
  std::thread runner([&] { service.run(); });
  service.wait_until_running();
  {
    // The inner block ends the client before the service is told to stop, the same order the
    // fixture keeps.
    httplib::Client client("127.0.0.1", port.value());
    for (const char* path : {"/api/auth/user-exit", "/api/runtime/settings"}) {
      const auto answer = client.Post(path, "{}", "application/json");
      ASSERT_TRUE(answer);
      // Read straight after the answer, with no wait or retry. If the line were written after
      // sending, the slow log would still be missing part of it here.
      EXPECT_NE(log.text().find(std::string("POST ") + path + " 200"), std::string::npos)
          << log.text();
    }
  }
  service.stop();
  runner.join();
  std::filesystem::remove_all(state_dir);
}

TEST_F(ServiceTest, SessionSurvivesARestartUntilUserExit) {
  sign_in("demo", "north-star");
  // A null refreshToken asks for the stored session. The answer's token is kept from before the
  // restart, to show below that it is still accepted afterwards.
  const std::string token =
      body_of(post("/auth/try-authorize", {{"refreshToken", nullptr}}))["refreshToken"];
  restart();
  const auto restored = post("/auth/try-authorize", {{"refreshToken", nullptr}});
  ASSERT_EQ(status_of(restored), 200);
  EXPECT_EQ(body_of(restored)["uuid"], kDemoUuid);
  EXPECT_EQ(status_of(post("/auth/try-authorize", {{"refreshToken", token}})), 200);
  // A wrong token is refused but must not end the session: the profile request right after it
  // still succeeds.
  EXPECT_EQ(status_of(post("/auth/try-authorize", {{"refreshToken", "forged"}})), 401);
  EXPECT_EQ(status_of(get("/profiles/current-user")), 200);

  ASSERT_EQ(status_of(post("/auth/user-exit")), 200);
  EXPECT_EQ(status_of(post("/auth/try-authorize", {{"refreshToken", nullptr}})), 401);
  // The 401 before this could come from memory alone. Restarting shows that the stored session is
  // gone as well and does not come back.
  restart();
  EXPECT_EQ(status_of(post("/auth/try-authorize", {{"refreshToken", nullptr}})), 401);
  EXPECT_EQ(status_of(get("/profiles/current-user")), 401);
}

TEST_F(ServiceTest, APostWithoutAnyBodyFramingIsAnsweredAtOnce) {
  // What `curl -X POST` sends: no Content-Length, no chunking.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port_));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Written by hand over a raw socket so that no client library adds a length header. By HTTP/1.1
  // such a request has no body, so a service that waited for one would stall instead of answering.
  const std::string request = "POST /api/auth/user-exit HTTP/1.1\r\nHost: x\r\n\r\n";
  ASSERT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  // Zero-filled and read one byte short of its size, so the text is terminated whatever arrives.
  // Only the first twelve characters, "HTTP/1.1 200", are compared.
  char head[64] = {};
  const ssize_t got = read(fd, head, sizeof head - 1);
  close(fd);
  ASSERT_GT(got, 0);
  EXPECT_EQ(std::string(head).rfind("HTTP/1.1 200", 0), 0u) << head;
}

// ---- settings --------------------------------------------------------------------------

TEST_F(ServiceTest, SettingsAreKeptPerUserAndSectorAcrossRestarts) {
  sign_in("demo", "north-star");
  json edited = body_of(get(std::string("/servers/settings/by-uuid/") + kEmber));
  edited["reservedMemoryMb"] = 4096;
  edited["flags"][1]["enabled"] = true;  // FULLSCREEN
  // Both lists are sent wrong on purpose. The service has to rebuild them from the enabled
  // members, so STALE must vanish and the emptied optionals must come back.
  edited["enabledFlags"] = {"STALE"};
  edited["enabledOptionals"] = json::array();
  for (json& o : edited["optionals"]) {
    if (o["name"] == "MiniMap" || o["name"] == "Waypoints") o["enabled"] = true;
  }
  const json saved = body_of(post(std::string("/servers/settings/by-uuid/") + kEmber, edited));
  EXPECT_EQ(saved["reservedMemoryMb"], 4096);
  // AUTO_ENTER and OptiFine were not touched above, so they were already enabled in the defaults.
  // The names follow the order of the record, not the order of the edits.
  EXPECT_EQ(saved["enabledFlags"], json({"AUTO_ENTER", "FULLSCREEN"}));
  EXPECT_EQ(saved["enabledOptionals"], json({"OptiFine", "MiniMap", "Waypoints"}));

  EXPECT_EQ(body_of(get(std::string("/servers/settings/by-uuid/") + kEmber)), saved);
  // Another sector of the same user still shows the default of 0, so the edit was not stored for
  // the user as a whole.
  EXPECT_EQ(body_of(get(std::string("/servers/settings/by-uuid/") + kBorealis))["reservedMemoryMb"],
            0);

  restart();
  // A second user sees the default for the same sector. Signing in as demo again then brings back
  // the saved record, which by now can only have come from disk.
  sign_in("scout", "sector7");
  EXPECT_EQ(body_of(get(std::string("/servers/settings/by-uuid/") + kEmber))["reservedMemoryMb"],
            0);
  sign_in("demo", "north-star");
  EXPECT_EQ(body_of(get(std::string("/servers/settings/by-uuid/") + kEmber)), saved);
}

TEST_F(ServiceTest, RuntimeSettingsStoreOnlyTheMembersSent) {
  // Each call sends one member and has to leave the other as it was: closeAfterLaunch gives
  // false/true, then debugEnabled gives true/true. The later call that sends false shows that a
  // false value is stored and not taken for a missing one.
  EXPECT_EQ(body_of(post("/runtime/settings", {{"closeAfterLaunch", true}})),
            json({{"debugEnabled", false}, {"closeAfterLaunch", true}}));
  EXPECT_EQ(body_of(post("/runtime/settings", {{"debugEnabled", true}})),
            json({{"debugEnabled", true}, {"closeAfterLaunch", true}}));
  EXPECT_EQ(launch_state()["debugEnabled"], true);
  restart();
  EXPECT_EQ(body_of(get("/runtime/settings")),
            json({{"debugEnabled", true}, {"closeAfterLaunch", true}}));
  EXPECT_EQ(body_of(post("/runtime/settings", {{"debugEnabled", false}})),
            json({{"debugEnabled", false}, {"closeAfterLaunch", true}}));
  EXPECT_EQ(launch_state()["debugEnabled"], false);
}

TEST_F(ServiceTest, AStateWriteThatFailsAnswers500AndChangesNothing) {
  sign_in("demo", "north-star");
  const std::string ember = std::string("/servers/settings/by-uuid/") + kEmber;
  json settings = body_of(get(ember));
  // First stores values that differ from the defaults, 4096 and not 0, true and not false. A
  // failed write that fell back to the defaults would otherwise look like one that changed
  // nothing.
  settings["reservedMemoryMb"] = 4096;
  ASSERT_EQ(status_of(post(ember, settings)), 200);
  ASSERT_EQ(status_of(post("/runtime/settings", {{"debugEnabled", true}})), 200);

  // A regular file where the state directory was: every write and delete below it fails,
  // also for root.
  std::filesystem::remove_all(state_dir_);
  std::ofstream(state_dir_) << "not a directory\n";

  settings["reservedMemoryMb"] = 8192;
  // Serves as probe for sign-in and sign-out alike. The user must still be demo after scout's
  // sign-in could not be stored, and also after the session file could not be deleted.
  const auto session_user = [&] {
    return body_of(post("/auth/try-authorize", {{"refreshToken", nullptr}}))["uuid"];
  };
  // Each row pairs a change that has to fail with a read through the API and the value it must
  // still give. A service that updated its memory before writing would show 8192 instead of 4096
  // in the first row.
  const struct {
    const char* what;
    std::function<httplib::Result()> change;
    std::function<json()> probe;
    json unchanged;
  } rows[] = {
      {"server settings", [&] { return post(ember, settings); },
       [&] { return body_of(get(ember))["reservedMemoryMb"]; }, 4096},
      {"runtime settings",
       [&] {
         return post("/runtime/settings", {{"debugEnabled", false}});
       },
       [&] { return body_of(get("/runtime/settings"))["debugEnabled"]; }, true},
      {"sign-in",
       [&] {
         return post("/auth/authorize",
                     {{"login", "scout"}, {"password", "sector7"}, {"methodName", "tarnwick"}});
       },
       session_user, kDemoUuid},
      {"sign-out", [&] { return post("/auth/user-exit"); }, session_user, kDemoUuid},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto res = row.change();
    EXPECT_EQ(status_of(res), 500);
    const json error = body_of(res)["error"];
    ASSERT_TRUE(error.is_string());
    // The error text must contain the state directory's path, so whoever reads the answer can tell
    // where the write failed.
    EXPECT_NE(error.get<std::string>().find(state_dir_.string()), std::string::npos) << error;
    EXPECT_EQ(row.probe(), row.unchanged);
  }
}

// ---- launch ----------------------------------------------------------------------------

json launch_body(const char* sector) {
  // The profile members are filled in here, but the launch call takes null for both as well, as
  // the endpoint table shows.
  return {{"serverUuid", sector},
          {"playerProfileId", "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d"},
          {"playerProfileName", "Рейнджер"}};
}

// The launch clock here is real time sped up 40 times: the whole launch, half a minute of
// game included, takes a little over a second.
class ScaledLaunchTest : public ServiceTest {
 protected:
  // Replaces the manual clock from SetUp on, so time passes without the test moving it. The clock
  // belongs to the derived class and is destroyed before the base members, but TearDown has reset
  // service_ by then.
  const Clock& clock() override { return scaled_clock_; }
  ScaledClock scaled_clock_{40.0};
};

TEST_F(ScaledLaunchTest, WholeLaunchPassesEveryStageInOrderWithRisingByteCounts) {
  sign_in("demo", "north-star");
  ASSERT_EQ(status_of(post("/runtime/launch", launch_body(kBorealis))), 200);

  std::vector<std::string> stages;
  std::int64_t last_bytes = 0;
  bool saw_partial_download = false, saw_speed = false, saw_running = false;
  json state;
  do {
    state = launch_state();
    ASSERT_TRUE(state.is_object());
    const std::string stage = state["stage"];
    // Records a stage only when it changes, so many polls of one stage leave a single entry and
    // the list shows the sequence of stages.
    if (stages.empty() || stages.back() != stage) stages.push_back(stage);
    const std::int64_t bytes = state["currentDownload"];
    EXPECT_GE(bytes, last_bytes);
    last_bytes = bytes;
    const std::int64_t total = state["totalDownload"];
    // Strictly between zero and the total: one poll has to land in the middle of the download, so
    // a count that jumps straight to the end fails.
    saw_partial_download |= bytes > 0 && bytes < total;
    saw_speed |= stage == "download" && state["speedMbps"].get<double>() > 0;
    if (state["status"] == "running") {
      saw_running = true;
      EXPECT_TRUE(state["canTerminate"].get<bool>());
    }
    // At 40 times speed, 2 ms of sleep is 80 ms of launch time. Half a minute of game is then at
    // most about 375 polls, fewer by the time the requests take.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (state["status"] != "finished");

  // Polls may skip a short stage, never reorder them.
  const std::vector<std::string> order = {"assetVerify", "hashing",     "diff",
                                          "download",    "deleteExtra", "done.part",
                                          "launching",   "running",     "finished"};
  // The position only moves forward. After "download" at index 3, a late "hashing" is searched for
  // from there on, not found, and the index reaches 9, the size of the list, which fails the test.
  std::size_t at = 0;
  for (const std::string& stage : stages) {
    while (at < order.size() && order[at] != stage) ++at;
    ASSERT_LT(at, order.size()) << "stage out of order: " << stage;
  }
  EXPECT_EQ(stages.back(), "finished");
  EXPECT_TRUE(saw_partial_download);
  EXPECT_TRUE(saw_speed);
  // The game phase lasts hundreds of polls, so one of them always finds it running.
  EXPECT_TRUE(saw_running);
  EXPECT_EQ(state["currentDownload"], 52428800);
  EXPECT_EQ(state["totalDownload"], 52428800);
  EXPECT_FALSE(state["canTerminate"].get<bool>());

  // The complete log names every stage in order, then the download and the game.
  std::vector<std::string> expected;
  // Only the first seven stages are logged in this form, up to "launching". The total goes in at
  // index 3, between diff and download. That moves download to 4, so index 5 puts the completion
  // line right behind it.
  for (std::size_t i = 0; i < 7; ++i) expected.push_back("Download stage: " + order[i]);
  expected.insert(expected.begin() + 3, "Total download: 52428800");
  expected.insert(expected.begin() + 5, "Download complete");
  expected.push_back("Minecraft process started");
  // Each search starts where the last line was found, so other lines may lie in between but the
  // order has to hold. Colour codes are stripped before comparing, and the flag notes whether some
  // line had them.
  auto next = state["logs"].begin();
  bool coloured = false;
  for (const std::string& line : expected) {
    next = std::find_if(next, state["logs"].end(), [&](const json& l) {
      coloured |= strip_colours(l) != l.get<std::string>();
      return strip_colours(l) == line;
    });
    ASSERT_NE(next, state["logs"].end()) << "missing or out of order: " << line;
  }
  EXPECT_TRUE(coloured) << "some lines carry colour codes";
}

TEST_F(ServiceTest, TerminateEndsARunningLaunch) {
  sign_in("demo", "north-star");
  ASSERT_EQ(status_of(post("/runtime/launch", launch_body(kEmber))), 200);
  // Computes how long a launch of 20971520 bytes takes to reach the game and goes 2000 ms beyond,
  // so the test does not depend on the length of the single stages.
  manual_clock_.advance_ms(time_until_running_ms({"", "", 20971520, std::nullopt, {}}) + 2000);
  json state = launch_state();
  ASSERT_EQ(state["status"], "running");
  ASSERT_EQ(state["canTerminate"], true);

  ASSERT_EQ(status_of(post("/runtime/launch/terminate")), 200);
  // A minute also outlasts a game that was never terminated, so "finished" alone proves little.
  // The log lines checked below do: the request is noted, and the game's connecting line never
  // appears.
  manual_clock_.advance_ms(60'000);
  state = launch_state();
  EXPECT_EQ(state["status"], "finished");
  EXPECT_EQ(state["canTerminate"], false);
  std::vector<std::string> logs = state["logs"];
  EXPECT_NE(std::find(logs.begin(), logs.end(), "Terminate requested"), logs.end());
  EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                          [](const std::string& l) {
                            return l.find("[Render thread") != l.npos &&
                                   l.find("Connecting") != l.npos;
                          }),
            0)
      << "the game stopped before it connected";
  // The launch is over, so there is nothing left to terminate and the call conflicts, just as it
  // does before a first launch.
  EXPECT_EQ(status_of(post("/runtime/launch/terminate")), 409);
}

TEST_F(ServiceTest, BrokenSectorFailsWithItsReason) {
  sign_in("demo", "north-star");
  ASSERT_EQ(status_of(post("/runtime/launch", launch_body(kFrontier))), 200);
  manual_clock_.advance_ms(10'000);
  const json state = launch_state();
  EXPECT_EQ(state["status"], "error");
  EXPECT_EQ(state["error"], "manifest signature mismatch");
  EXPECT_EQ(state["canTerminate"], false);
  // The reason comes last in the log: after a failure no further stage or game line may follow.
  EXPECT_EQ(state["logs"].back(), "Launch failed: manifest signature mismatch");
  // A failed launch is over: the next one may start.
  EXPECT_EQ(status_of(post("/runtime/launch", launch_body(kEmber))), 200);
}

TEST_F(ServiceTest, SecondLaunchWhileOneRunsIsAConflict) {
  sign_in("demo", "north-star");
  ASSERT_EQ(status_of(post("/runtime/launch", launch_body(kEmber))), 200);
  // Tried twice, here while the files are still being prepared and again a second into the game,
  // because both phases have to count as a launch in progress.
  EXPECT_EQ(status_of(post("/runtime/launch", launch_body(kBorealis))), 409);
  manual_clock_.advance_ms(time_until_running_ms({"", "", 20971520, std::nullopt, {}}) + 1000);
  EXPECT_EQ(status_of(post("/runtime/launch", launch_body(kBorealis))), 409);
  // A refused launch must not replace the running one, so the state still names the first sector.
  EXPECT_EQ(launch_state()["serverUuid"], kEmber);
  // The clock already stood 1000 ms into the game, so adding its full length ends up one second
  // past the end, where a new launch is accepted.
  manual_clock_.advance_ms(kGameRunMs);
  ASSERT_EQ(launch_state()["status"], "finished");
  EXPECT_EQ(status_of(post("/runtime/launch", launch_body(kBorealis))), 200);
  EXPECT_EQ(launch_state()["serverUuid"], kBorealis);
}

}  // namespace
}  // namespace tarnwick::devservice
