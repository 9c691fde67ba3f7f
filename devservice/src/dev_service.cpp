// Endpoint handlers of the development service.
#include "dev_service.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "settings_records.h"

namespace tarnwick::devservice {
namespace {

using nlohmann::json;

void answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

// Gives each refusal the same shape, an object with one "error" text, which the error handler in
// install_logging also uses for requests that no route answered.
void fail(httplib::Response& res, int status, const std::string& text) {
  answer(res, status, json{{"error", text}});
}

// The request body as a JSON document; nullopt when it is not one.
std::optional<json> body_json(const httplib::Request& req) {
  // The false argument turns parse exceptions off, so malformed text comes back as a discarded
  // value. A bare number or an array is still a valid document, which is why callers go on to test
  // is_object().
  json doc = json::parse(req.body, nullptr, false);
  if (doc.is_discarded()) return std::nullopt;
  return doc;
}

// Joins four 32-bit draws of eight hex digits each into 32 characters. The zero padding keeps the
// length fixed: a draw of 0x1f becomes 0000001f. The buffer holds eight digits and the terminator.
std::string new_refresh_token() {
  std::random_device random;
  std::string token;
  char hex[9];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(hex, sizeof hex, "%08x", random());
    token += hex;
  }
  return token;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The first member in this order that is a non-empty string wins, so an id is shown only when no
// name is usable. Returns an empty string when nothing fits, and launch() then falls back to the
// username.
std::string profile_display_name(const json& profile) {
  for (const char* name : {"display_name", "displayName", "name", "id", "uuid"}) {
    const auto it = profile.find(name);
    if (it != profile.end() && it->is_string() && !it->get<std::string>().empty()) {
      return it->get<std::string>();
    }
  }
  return {};
}

// Start of the request being handled on this worker thread, for the duration in the log.
thread_local std::optional<std::chrono::steady_clock::time_point> request_started;
// Whether this thread's current request has its line in the request log already.
thread_local bool request_logged = false;

}  // namespace

DevService::DevService(World world, StateFiles files, const Clock& clock, std::ostream* request_log,
                       GameCourse game)
    : world_(std::move(world)),
      files_(std::move(files)),
      clock_(clock),
      request_log_(request_log),
      game_(game) {
  if (auto saved = files_.read(kSessionFile); saved && saved->is_object()) {
    Session session{saved->value("userUuid", ""), saved->value("method", ""),
                    saved->value("refreshToken", "")};
    // A remembered user who is no longer in the world is dropped here, so the service starts
    // signed out instead of holding a session that leads to nobody.
    if (world_.find_user_by_uuid(session.user_uuid)) session_ = session;
  }
  // A missing file and one that holds something other than an object both end as an empty object,
  // because save_server_settings indexes this value by user and sector.
  server_settings_ = files_.read(kServerSettingsFile).value_or(json::object());
  if (!server_settings_.is_object()) server_settings_ = json::object();
  runtime_settings_ = world_.default_runtime_settings;
  // Saved settings pass through the same merge as a posted change, laid over the world's defaults.
  // If the merge refuses the file, the defaults stay.
  if (auto saved = files_.read(kRuntimeSettingsFile)) {
    if (auto merged = merge_runtime_settings(runtime_settings_, *saved))
      runtime_settings_ = *merged;
  }
  // Pictures are drawn onto canvases and into WebGL by a page of another origin.
  server_.set_default_headers({{"Access-Control-Allow-Origin", "*"}});
  // An idle kept-alive connection holds a worker, and a stop waits for every worker: keep
  // the wait short while still reusing connections between the launcher's 450 ms polls.
  server_.set_keep_alive_timeout(2);
  // Small answers go out at once instead of waiting for a delayed acknowledgement.
  server_.set_tcp_nodelay(true);
  install_logging();
  install_routes();
}

Result<int> DevService::bind(const std::string& host, int port) {
  int bound = port;
  if (port == 0) {
    bound = server_.bind_to_any_port(host);
    if (bound < 0) return Error{"cannot listen on " + host + ": no free port"};
  } else if (!server_.bind_to_port(host, port)) {
    return Error{"cannot listen on " + host + ":" + std::to_string(port) +
                 " (address in use or not available)"};
  }
  // Uses the port really bound, not the one asked for: with port 0 the latter would put a useless
  // address into picture links. authority() falls back on this text.
  bound_authority_ = host + ":" + std::to_string(bound);
  return bound;
}

void DevService::run() {
  server_.listen_after_bind();
  // Releases a stop() that is still polling: once listening has ended, is_running() will not turn
  // true again and its loop needs another way out.
  finished_ = true;
}

void DevService::stop() {
  // httplib ignores stop() until its accept loop runs; wait for it so a stop that races a
  // fresh start is not lost, and give up once run() has returned.
  while (!finished_) {
    // stop() takes effect only in this branch, and the method returns right after it without
    // waiting for run() to finish.
    if (server_.is_running()) {
      server_.stop();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void DevService::wait_until_running() const {
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void DevService::log_request(const httplib::Request& req, int status) {
  request_logged = true;
  if (!request_log_) return;
  double ms = 0;
  if (request_started) {
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                   *request_started)
             .count();
    request_started.reset();
  }
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.1f ms", ms);
  std::lock_guard lock(log_mutex_);
  *request_log_ << req.method << ' ' << req.path << ' ' << status << ' ' << duration << std::endl;
}

void DevService::install_logging() {
  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    request_started = std::chrono::steady_clock::now();
    request_logged = false;
    // A POST with neither Content-Length nor chunked encoding carries no body, but httplib
    // would wait for one until its read time-out; answer such calls at once instead.
    if (req.method == "POST" && !req.has_header("Content-Length") &&
        !req.has_header("Transfer-Encoding")) {
      httplib::Request bodiless = req;  // the handlers read their path groups from matches
      for (const auto& [pattern, handler] : bodiless_posts_) {
        if (std::regex_match(bodiless.path, bodiless.matches, pattern)) {
          handler(bodiless, res);
          return httplib::Server::HandlerResponse::Handled;
        }
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // One line per request; never bodies (they may hold passwords). A routed request is
  // logged by its handler before its answer is sent (log_request), so a client that waits
  // for one answer before its next call sees the two lines in that order; httplib's own
  // logger runs only after the answer is out, and would let the next call's line come first.
  server_.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    if (request_logged) return;
    log_request(req, res.status);
  });
  server_.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) {
      answer(res, res.status,
             json{{"error", res.status == 404 ? "no such endpoint" : "bad request"}});
    }
  });
}

void DevService::route(const char* method, const std::string& pattern, Handler handler) {
  auto wrapped = [this, handler = std::move(handler)](const httplib::Request& req,
                                                      httplib::Response& res) {
    journal_.record(req.method, req.path, req.body);
    {
      std::lock_guard lock(mutex_);
      handler(req, res);
    }
    log_request(req, res.status == -1 ? 200 : res.status);
  };
  const std::string full = "/api" + pattern;
  if (std::string(method) == "GET") server_.Get(full, wrapped);
  if (std::string(method) == "POST") {
    server_.Post(full, wrapped);
    bodiless_posts_.emplace_back(std::regex(full), wrapped);
  }
}

// A pattern must match the whole path, so "/servers" does not catch "/servers/by-uuid/x". The
// bracketed groups reach the handlers as req.matches, counted from 1, so changing the groups of a
// pattern means changing its handler.
void DevService::install_routes() {
  using namespace std::placeholders;
  route("GET", "/auth/methods", std::bind(&DevService::auth_methods, this, _1, _2));
  route("POST", "/auth/select-method", std::bind(&DevService::select_method, this, _1, _2));
  route("POST", "/auth/try-authorize", std::bind(&DevService::try_authorize, this, _1, _2));
  route("POST", "/auth/authorize", std::bind(&DevService::authorize, this, _1, _2));
  route("POST", "/auth/user-exit", std::bind(&DevService::user_exit, this, _1, _2));
  route("GET", "/profiles/by-uuid/(.*)", std::bind(&DevService::profiles_by_uuid, this, _1, _2));
  route("GET", "/profiles/current-user",
        [this](const auto& req, auto& res) { current_user_profiles(req, res, false); });
  route("GET", "/profiles",
        [this](const auto& req, auto& res) { current_user_profiles(req, res, true); });
  route("GET", "/servers", std::bind(&DevService::servers, this, _1, _2));
  route("GET", "/servers/by-uuid/(.*)", std::bind(&DevService::server_by_uuid, this, _1, _2));
  route("GET", "/servers/settings/by-uuid/(.*)",
        std::bind(&DevService::server_settings, this, _1, _2));
  route("POST", "/servers/settings/by-uuid/(.*)",
        std::bind(&DevService::save_server_settings, this, _1, _2));
  route("POST", "/runtime/launch", std::bind(&DevService::launch, this, _1, _2));
  route("GET", "/runtime/launch/state", std::bind(&DevService::launch_state, this, _1, _2));
  route("POST", "/runtime/launch/terminate", std::bind(&DevService::terminate, this, _1, _2));
  route("GET", "/runtime/settings", std::bind(&DevService::runtime_settings, this, _1, _2));
  route("POST", "/runtime/settings", std::bind(&DevService::save_runtime_settings, this, _1, _2));
  route("POST", "/runtime/shutdown", std::bind(&DevService::shutdown, this, _1, _2));
  // The first group becomes the folder and the second the file name in asset(). Neither can
  // contain a slash or a parent step, which keeps the path below the assets directory; loosening
  // the pattern would give that up.
  route("GET", "/assets/(skins|capes|sectors)/([A-Za-z0-9_-]+\\.png)",
        std::bind(&DevService::asset, this, _1, _2));

  // Development only: the journal itself is not journaled.
  server_.Get("/api/_dev/requests", [this](const httplib::Request&, httplib::Response& res) {
    answer(res, 200, journal_.entries());
  });
  server_.Delete("/api/_dev/requests", [this](const httplib::Request&, httplib::Response& res) {
    journal_.clear();
    answer(res, 200, json{{"cleared", true}});
  });
}

// Prefers the host the client itself used, so that picture links lead back by a name that works
// for that client. The bound address serves only requests without a Host header.
std::string DevService::authority(const httplib::Request& req) const {
  const std::string host = req.get_header_value("Host");
  return host.empty() ? bound_authority_ : host;
}

// A non-null result implies that session_ holds a value; try_authorize relies on this when it
// dereferences session_ after the check.
const User* DevService::signed_in_user() const {
  return session_ ? world_.find_user_by_uuid(session_->user_uuid) : nullptr;
}

std::optional<std::string> DevService::persist_session(
    const std::optional<Session>& session) const {
  if (!session) return files_.remove(kSessionFile);
  // The password is never part of the session: a refresh token stands in for it.
  return files_.write(kSessionFile, json{{"userUuid", session->user_uuid},
                                         {"method", session->method},
                                         {"refreshToken", session->refresh_token}});
}

// Members are picked one by one, so the user's password stays out of the answer. A new User field
// appears here only when it is added by hand.
json DevService::user_record(const User& user, const Session& session) const {
  return {{"uuid", user.uuid},
          {"username", user.username},
          {"login", user.login},
          {"methodName", session.method},
          {"refreshToken", session.refresh_token}};
}

// Works on a copy, since world_ is constant and the links depend on who asks. Only string members
// are rewritten; a missing or null picture stays as it is.
json DevService::served_profiles(const User& user, const std::string& authority) const {
  json profiles = user.profiles;
  for (json& profile : profiles) {
    // Indexing a non-object by name would throw, so such entries pass through unchanged.
    if (!profile.is_object()) continue;
    for (const char* member : {"skin", "cloakUrl"}) {
      if (profile.contains(member) && profile[member].is_string()) {
        profile[member] = asset_url(profile[member].get<std::string>(), authority);
      }
    }
  }
  return profiles;
}

// Does for a sector what served_profiles does for profiles, but the picture members sit one level
// down in "properties". A record without that object is returned untouched.
json DevService::served_sector(const Sector& sector, const std::string& authority) const {
  json record = sector.record;
  if (record.contains("properties") && record["properties"].is_object()) {
    for (const char* member : {"card_image", "page_image"}) {
      json& properties = record["properties"];
      if (properties.contains(member) && properties[member].is_string()) {
        properties[member] = asset_url(properties[member].get<std::string>(), authority);
      }
    }
  }
  return record;
}

void DevService::auth_methods(const httplib::Request&, httplib::Response& res) {
  answer(res, 200, world_.auth_methods);
}

void DevService::select_method(const httplib::Request& req, httplib::Response& res) {
  const auto body = body_json(req);
  if (!body || !body->is_object() || !body->contains("methodName") ||
      !(*body)["methodName"].is_string()) {
    return fail(res, 400, "expected {\"methodName\": string}");
  }
  const std::string name = (*body)["methodName"];
  if (!world_.has_method(name)) return fail(res, 404, "unknown sign-in method '" + name + "'");
  // There is one selection for the whole service, not one per client. It serves authorize() as the
  // default method and is not written to disk, so a restart forgets it.
  selected_method_ = name;
  answer(res, 200, json{{"methodName", name}});
}

void DevService::try_authorize(const httplib::Request& req, httplib::Response& res) {
  const auto body = body_json(req);
  if (!body || !body->is_object() || !body->contains("refreshToken") ||
      !((*body)["refreshToken"].is_string() || (*body)["refreshToken"].is_null())) {
    return fail(res, 400, "expected {\"refreshToken\": string or null}");
  }
  const User* user = signed_in_user();
  if (!user) return fail(res, 401, "no remembered session");
  const json& token = (*body)["refreshToken"];
  // A string token must equal the remembered one; null skips the comparison and asks for whatever
  // session is remembered. Success issues no new token, so the answer repeats the current one.
  if (token.is_string() && token.get<std::string>() != session_->refresh_token) {
    return fail(res, 401, "refresh token not recognised");
  }
  answer(res, 200, user_record(*user, *session_));
}

void DevService::authorize(const httplib::Request& req, httplib::Response& res) {
  const auto body = body_json(req);
  if (!body || !body->is_object() || !body->contains("login") || !(*body)["login"].is_string() ||
      !body->contains("password") || !(*body)["password"].is_string()) {
    return fail(res, 400, "expected {\"login\": string, \"password\": string, \"methodName\"}");
  }
  // A method named in the body beats the one chosen through select_method: with "a" selected and
  // "b" sent, "b" is used. With neither, the method stays unset.
  std::optional<std::string> method = selected_method_;
  if (body->contains("methodName") && (*body)["methodName"].is_string()) {
    method = (*body)["methodName"].get<std::string>();
  }
  // Checked before the login, so an unknown method gives 400 whoever the user is, while a known
  // method that this user may not use gives 401 below.
  if (method && !world_.has_method(*method)) {
    return fail(res, 400, "unknown sign-in method '" + *method + "'");
  }
  const User* user = world_.find_user_by_login((*body)["login"].get<std::string>());
  // The user test must come first because the later parts dereference the pointer. Without a
  // method the last part is true, and login and password alone decide.
  const bool accepted = user && user->password == (*body)["password"].get<std::string>() &&
                        (!method || contains(user->methods, *method));
  if (!accepted) return fail(res, 401, "wrong login, password or sign-in method");
  // Without a chosen method the session records the user's first one, or an empty text when the
  // user has none.
  const std::string used_method = method ? *method : user->methods.empty() ? "" : user->methods[0];
  // Disk first: a session that could not be stored is not started.
  Session session{user->uuid, used_method, new_refresh_token()};
  if (auto error = persist_session(session)) {
    return fail(res, 500, "cannot remember the session: " + *error);
  }
  // Replaces any earlier session, so only the newest refresh token is recognised. The local has
  // been moved from after this line, which is why the answer reads *session_.
  session_ = std::move(session);
  answer(res, 200, user_record(*user, *session_));
}

void DevService::user_exit(const httplib::Request&, httplib::Response& res) {
  // Taken before the reset, because the answer reports whether anyone was signed in. Leaving while
  // signed out is not an error in itself and gives false.
  const bool was_signed_in = session_.has_value();
  // Disk first: a session file left behind would sign the user in again after a restart.
  if (auto error = persist_session(std::nullopt)) {
    return fail(res, 500, "cannot forget the session: " + *error);
  }
  session_.reset();
  answer(res, 200, json{{"signedOut", was_signed_in}});
}

// Needs no session, unlike current_user_profiles: the user comes from the path.
void DevService::profiles_by_uuid(const httplib::Request& req, httplib::Response& res) {
  const User* user = world_.find_user_by_uuid(req.matches[1].str());
  if (!user) return fail(res, 404, "unknown user");
  answer(res, 200, served_profiles(*user, authority(req)));
}

// Serves two routes with the same content: "/profiles" wraps the list in an object under
// "profiles", and "/profiles/current-user" returns it bare.
void DevService::current_user_profiles(const httplib::Request& req, httplib::Response& res,
                                       bool wrapped) {
  const User* user = signed_in_user();
  if (!user) return fail(res, 401, "not signed in");
  const json profiles = served_profiles(*user, authority(req));
  answer(res, 200, wrapped ? json{{"profiles", profiles}} : profiles);
}

void DevService::servers(const httplib::Request& req, httplib::Response& res) {
  // Starts as an explicit array so that a world without sectors answers [] and not null.
  json list = json::array();
  for (const Sector& sector : world_.sectors) list.push_back(served_sector(sector, authority(req)));
  answer(res, 200, list);
}

void DevService::server_by_uuid(const httplib::Request& req, httplib::Response& res) {
  const Sector* sector = world_.find_sector(req.matches[1].str());
  if (!sector) return fail(res, 404, "unknown sector");
  answer(res, 200, served_sector(*sector, authority(req)));
}

// A saved record is returned as it stands because save_server_settings already passed it through
// with_enabled_lists; the defaults get the same treatment here. Reading stores nothing, so a user
// without a record keeps following the defaults.
json DevService::settings_for(const User& user, const Sector& sector) const {
  const auto user_it = server_settings_.find(user.uuid);
  if (user_it != server_settings_.end() && user_it->contains(sector.id)) {
    return (*user_it)[sector.id];
  }
  return with_enabled_lists(world_.default_settings);
}

void DevService::server_settings(const httplib::Request& req, httplib::Response& res) {
  const User* user = signed_in_user();
  if (!user) return fail(res, 401, "not signed in");
  const Sector* sector = world_.find_sector(req.matches[1].str());
  if (!sector) return fail(res, 404, "unknown sector");
  answer(res, 200, settings_for(*user, *sector));
}

void DevService::save_server_settings(const httplib::Request& req, httplib::Response& res) {
  const User* user = signed_in_user();
  if (!user) return fail(res, 401, "not signed in");
  const Sector* sector = world_.find_sector(req.matches[1].str());
  if (!sector) return fail(res, 404, "unknown sector");
  const auto body = body_json(req);
  if (!body || !body->is_object()) return fail(res, 400, "expected a settings object");
  const json saved = with_enabled_lists(*body);
  // Disk first, then memory: a failed write leaves the previous record in both.
  json all = server_settings_;
  // Indexing creates the user's object on the first save: {} becomes {"user": {"sector": record}}.
  // The record of this sector is replaced as a whole, not merged, and those of other sectors and
  // users are kept.
  all[user->uuid][sector->id] = saved;
  if (auto error = files_.write(kServerSettingsFile, all)) return fail(res, 500, *error);
  server_settings_ = std::move(all);
  answer(res, 200, saved);
}

// No progress is stored: each call works out the state from the time since the start. Started at
// 5000 with the clock at 6300, a launch is 1300 ms old, which lies in the hashing stage. A
// negative difference counts as 0.
std::optional<LaunchSnapshot> DevService::current_snapshot() const {
  if (!launch_) return std::nullopt;
  const std::int64_t elapsed = std::max<std::int64_t>(0, clock_.now_ms() - launch_->started_at_ms);
  return launch_snapshot(launch_->plan, elapsed, launch_->terminated_after_ms);
}

void DevService::launch(const httplib::Request& req, httplib::Response& res) {
  const auto body = body_json(req);
  if (!body || !body->is_object() || !body->contains("serverUuid") ||
      !(*body)["serverUuid"].is_string()) {
    return fail(res, 400,
                "expected {\"serverUuid\": string, \"playerProfileId\", \"playerProfileName\"}");
  }
  const User* user = signed_in_user();
  if (!user) return fail(res, 401, "not signed in");
  const std::string server_uuid = (*body)["serverUuid"];
  const Sector* sector = world_.find_sector(server_uuid);
  if (!sector) return fail(res, 404, "unknown sector");
  // Only a launch still under way blocks a new one. A finished, failed or terminated launch is
  // simply replaced below, so a retry needs no clean-up call.
  if (const auto snapshot = current_snapshot();
      snapshot && (snapshot->status == "preparing" || snapshot->status == "running")) {
    return fail(res, 409, "a launch is already in progress");
  }
  // The name in the log: the one sent, else that of the profile sent by id, else the
  // user's first profile, else the user.
  std::string profile_name = body->value("playerProfileName", json()).is_string()
                                 ? (*body)["playerProfileName"].get<std::string>()
                                 : "";
  // A missing id becomes null here, and an id that is not a string is ignored by the loop instead
  // of being refused.
  const json profile_id = body->value("playerProfileId", json());
  for (const json& profile : user->profiles) {
    // Skips the search when a name was sent and ends it after the first match that yields one. A
    // matching profile without a usable name lets the search go on.
    if (!profile_name.empty()) break;
    if (profile_id.is_string() && (profile.value("id", json()) == profile_id ||
                                   profile.value("uuid", json()) == profile_id)) {
      profile_name = profile_display_name(profile);
    }
  }
  if (profile_name.empty() && !user->profiles.empty()) {
    profile_name = profile_display_name(user->profiles[0]);
  }
  if (profile_name.empty()) profile_name = user->username;

  // Built afresh and then moved in whole, so the termination time of an earlier launch cannot
  // carry over and freeze the new one.
  ActiveLaunch active;
  // The members are filled by position, so this order must follow that of LaunchPlan. A sector
  // with a broken reason is still accepted with 200; the failure shows later through the launch
  // state.
  active.plan =
      LaunchPlan{sector->title, profile_name, sector->download_bytes, sector->broken_reason, game_};
  active.server_uuid = sector->id;
  active.started_at_ms = clock_.now_ms();
  launch_ = std::move(active);
  answer(res, 200,
         json{{"accepted", true}, {"serverUuid", sector->id}, {"playerProfileName", profile_name}});
}

void DevService::launch_state(const httplib::Request&, httplib::Response& res) {
  // Read on each poll, so a changed setting shows in the next answer, even in the middle of a
  // launch.
  const bool debug = runtime_settings_.value("debugEnabled", false);
  const auto snapshot = current_snapshot();
  if (!snapshot) {
    LaunchSnapshot idle;
    idle.status = "idle";
    idle.message = "No launch yet";
    return answer(res, 200, launch_state_record(idle, debug, "tarnwick-devservice"));
  }
  // A snapshot exists only when launch_ does, and mutex_ is held throughout, so launch_ can be
  // dereferenced here. The idle answer above has no launch to name and therefore lacks
  // "serverUuid".
  json record =
      launch_state_record(*snapshot, debug, "tarnwick-devservice · " + launch_->plan.sector_title);
  record["serverUuid"] = launch_->server_uuid;
  answer(res, 200, record);
}

void DevService::terminate(const httplib::Request&, httplib::Response& res) {
  const auto snapshot = current_snapshot();
  // can_terminate is false for a launch that has finished, failed or already been terminated, so a
  // second call gets 409 and does not move the recorded moment.
  if (!snapshot || !snapshot->can_terminate) return fail(res, 409, "no launch to terminate");
  // Only the moment is recorded; launch_snapshot does the rest by evaluating the course there from
  // now on. Started at 5000 and stopped at 9000, the launch stays at 4000 ms on later polls.
  launch_->terminated_after_ms =
      std::max<std::int64_t>(0, clock_.now_ms() - launch_->started_at_ms);
  answer(res, 200, json{{"terminated", true}});
}

void DevService::runtime_settings(const httplib::Request&, httplib::Response& res) {
  answer(res, 200, runtime_settings_);
}

void DevService::save_runtime_settings(const httplib::Request& req, httplib::Response& res) {
  const auto body = body_json(req);
  // The change is laid over the current settings, and the full result is both stored and returned.
  // A body that is not JSON and one the merge refuses get the same 400.
  const auto merged = body ? merge_runtime_settings(runtime_settings_, *body) : std::nullopt;
  if (!merged) {
    return fail(res, 400, "expected an object with boolean debugEnabled and/or closeAfterLaunch");
  }
  // Disk first, then memory: a failed write leaves the previous settings in both.
  if (auto error = files_.write(kRuntimeSettingsFile, *merged)) return fail(res, 500, *error);
  runtime_settings_ = *merged;
  answer(res, 200, runtime_settings_);
}

void DevService::shutdown(const httplib::Request&, httplib::Response& res) {
  // Asks for the connection to be dropped after this answer, so that an idle kept-alive one does
  // not delay the end of run().
  res.set_header("Connection", "close");
  answer(res, 200, json{{"shuttingDown", true}});
  // Stops accepting; run() returns after this answer has been written.
  server_.stop();
}

void DevService::asset(const httplib::Request& req, httplib::Response& res) {
  const std::filesystem::path file =
      world_.assets_dir / req.matches[1].str() / req.matches[2].str();
  // Binary mode keeps the picture's bytes free of newline translation on platforms that do it. The
  // file is then read whole into memory before it is sent.
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(res, 404, "no such picture");
  std::stringstream bytes;
  bytes << in.rdbuf();
  res.status = 200;
  res.set_content(bytes.str(), "image/png");
}

}  // namespace tarnwick::devservice
