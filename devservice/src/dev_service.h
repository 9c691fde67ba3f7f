// The development launcher runtime service: the HTTP endpoints under "/api" that the
// launcher talks to, backed by the seed world, files in the state directory and a
// simulated launch driven by a Clock. Also serves the seed's pictures and a development
// journal of requests at /api/_dev/requests.
//
// Threads: httplib runs handlers on its worker pool; every handler takes mutex_ for the
// whole of its (short, non-blocking) work, so the session, settings and launch are seen
// consistently. The journal has its own lock.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "clock.h"
#include "core/result.h"
#include "launch_timeline.h"
#include "request_journal.h"
#include "state_files.h"
#include "world.h"

namespace tarnwick::devservice {

class DevService {
 public:
  // Reads the remembered session and the saved settings from `files`. `request_log`
  // receives one line per request (nullptr: none). `clock` must outlive the service.
  // Every launch's game follows `game`.
  DevService(World world, StateFiles files, const Clock& clock, std::ostream* request_log,
             GameCourse game = {});
  DevService(const DevService&) = delete;
  DevService& operator=(const DevService&) = delete;

  // Binds the listening socket; port 0 picks a free one. Returns the bound port.
  Result<int> bind(const std::string& host, int port);
  // Serves until stop() or POST /api/runtime/shutdown. REQUIRES: bind() succeeded.
  // Returns once every in-flight request has been answered.
  void run();
  // Any thread, also while run() is starting. REQUIRES: run() is called at some point.
  void stop();
  // Blocks until run() accepts connections.
  void wait_until_running() const;

 private:
  struct Session {
    std::string user_uuid;
    std::string method;
    std::string refresh_token;
  };
  struct ActiveLaunch {
    LaunchPlan plan;
    std::string server_uuid;
    std::int64_t started_at_ms = 0;
    std::optional<std::int64_t> terminated_after_ms;
  };
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  void route(const char* method, const std::string& pattern, Handler handler);
  void install_routes();
  void install_logging();
  // Writes the request's line to the request log (when there is one), once per request.
  void log_request(const httplib::Request& req, int status);

  // Handlers; each runs under mutex_.
  void auth_methods(const httplib::Request&, httplib::Response&);
  void select_method(const httplib::Request&, httplib::Response&);
  void try_authorize(const httplib::Request&, httplib::Response&);
  void authorize(const httplib::Request&, httplib::Response&);
  void user_exit(const httplib::Request&, httplib::Response&);
  void profiles_by_uuid(const httplib::Request&, httplib::Response&);
  void current_user_profiles(const httplib::Request&, httplib::Response&, bool wrapped);
  void servers(const httplib::Request&, httplib::Response&);
  void server_by_uuid(const httplib::Request&, httplib::Response&);
  void server_settings(const httplib::Request&, httplib::Response&);
  void save_server_settings(const httplib::Request&, httplib::Response&);
  void launch(const httplib::Request&, httplib::Response&);
  void launch_state(const httplib::Request&, httplib::Response&);
  void terminate(const httplib::Request&, httplib::Response&);
  void runtime_settings(const httplib::Request&, httplib::Response&);
  void save_runtime_settings(const httplib::Request&, httplib::Response&);
  void shutdown(const httplib::Request&, httplib::Response&);
  void asset(const httplib::Request&, httplib::Response&);

  std::string authority(const httplib::Request& req) const;
  nlohmann::json user_record(const User& user, const Session& session) const;
  nlohmann::json served_profiles(const User& user, const std::string& authority) const;
  nlohmann::json served_sector(const Sector& sector, const std::string& authority) const;
  const User* signed_in_user() const;
  nlohmann::json settings_for(const User& user, const Sector& sector) const;
  std::optional<LaunchSnapshot> current_snapshot() const;
  // Writes `session` to the state directory, or deletes the file when there is none.
  // Returns an error text on failure; the caller changes session_ only on success.
  std::optional<std::string> persist_session(const std::optional<Session>& session) const;

  httplib::Server server_;
  const World world_;
  const StateFiles files_;
  const Clock& clock_;
  std::ostream* request_log_;
  const GameCourse game_;
  std::mutex log_mutex_;
  RequestJournal journal_;
  std::string bound_authority_;
  std::vector<std::pair<std::regex, Handler>> bodiless_posts_;  // filled before run()
  std::atomic<bool> finished_{false};

  std::mutex mutex_;
  // State below is protected by mutex_.
  std::optional<std::string> selected_method_;
  std::optional<Session> session_;
  nlohmann::json server_settings_;  // {userUuid: {sectorId: record}}
  nlohmann::json runtime_settings_;
  std::optional<ActiveLaunch> launch_;
};

}  // namespace tarnwick::devservice
