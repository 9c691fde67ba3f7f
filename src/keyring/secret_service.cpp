// libsecret calls for the keyring commands; see secret_service.h. Each command is one
// `Call`, shared by the time-out source and the chain of libsecret callbacks; whichever
// comes first answers, the other finds the call answered and only lets go of it.
#include "keyring/secret_service.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "app_config.h"

namespace tarnwick {

namespace {

// Carries each keyring command through libsecret callbacks to a single reply. SecretStore::run
// creates a Call, arms its timer and starts the first request; load needs two steps, service then
// search, while create and forget need one. The timer and the pending callback each own a
// reference, so the Call lives until both have let go. Results and errors meet in Call::answer,
// which drops whatever arrives second. The schema is static, so its address stays valid for
// requests still running after run returns.
const SecretSchema* vault_key_schema() {
  static const SecretSchema schema = {
      kVaultKeySchema.data(),
      SECRET_SCHEMA_NONE,
      {
          {kApplicationAttribute.data(), SECRET_SCHEMA_ATTRIBUTE_STRING},
          {kFolderAttribute.data(), SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
  };
  return &schema;
}

struct Call {
  Reply reply;
  std::uint64_t timeout_ms = 0;
  std::string data_folder;
  GCancellable* cancellable = g_cancellable_new();
  guint timer = 0;
  bool answered = false;
  SecretService* service = nullptr;
  std::string new_key;

  ~Call() {
    if (service != nullptr) g_object_unref(service);
    g_object_unref(cancellable);
  }

  // Passes on the first outcome only. Removing the timer also destroys the reference it owns, so
  // the caller must hold another one while this runs.
  void answer(Outcome outcome) {
    if (answered) return;
    // Set before the reply runs, so an answer made from inside it would be ignored.
    answered = true;
    if (timer != 0) {
      g_source_remove(timer);
      timer = 0;
    }
    reply(std::move(outcome));
  }

  // Keeps a locked keyring apart from other service errors. The error stays the caller's to free
  // and may be null.
  void fail(const GError* error) {
    if (error != nullptr && g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) {
      answer(Outcome::error(keyring_failure(KeyringFault::kLocked, timeout_ms)));
    } else {
      answer(Outcome::error(keyring_failure(KeyringFault::kService, timeout_ms,
                                            error != nullptr ? error->message : "")));
    }
  }

  // The table owns its values, copied with g_strdup, but not its keys, which are constants. The
  // caller must unref it. Store, search and clear have to use the same pair, or a kept key would
  // not be found again.
  GHashTable* attributes() const {
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free);
    g_hash_table_insert(table, const_cast<char*>(kApplicationAttribute.data()),
                        g_strdup(app_config::kIdentifier.data()));
    g_hash_table_insert(table, const_cast<char*>(kFolderAttribute.data()),
                        g_strdup(data_folder.c_str()));
    return table;
  }
};

using CallRef = std::shared_ptr<Call>;

// A reference to the call for one C callback; taken back (and released) by `take`.
gpointer hold(const CallRef& call) {
  return new CallRef(call);
}
// Must run exactly once for each hold: a second call would free the reference twice, and a missing
// one would keep the Call alive for good.
CallRef take(gpointer data) {
  std::unique_ptr<CallRef> held(static_cast<CallRef*>(data));
  return *held;
}

void start_timer(const CallRef& call) {
  // Clamped because a plain cast would wrap: 4294967296 ms would become 0 and time out at once.
  const guint interval = static_cast<guint>(
      std::min<std::uint64_t>(call->timeout_ms, std::numeric_limits<guint>::max()));
  call->timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, interval,
      [](gpointer data) -> gboolean {
        Call& call = **static_cast<CallRef*>(data);
        // Cleared before answering, so that answer does not try to remove the source that is being
        // dispatched.
        call.timer = 0;  // this source ends now
        call.answer(Outcome::error(keyring_failure(KeyringFault::kTimedOut, call.timeout_ms)));
        // Cancelled after the answer, so the caller gets the time-out text; the cancellation error
        // that reaches the libsecret callback later is dropped.
        g_cancellable_cancel(call.cancellable);
        return G_SOURCE_REMOVE;
      },
      hold(call), [](gpointer data) { delete static_cast<CallRef*>(data); });
}

// Load: the Secret Service, then a search that unlocks what it finds and loads secrets.
void on_searched(GObject*, GAsyncResult* result, gpointer data) {
  const CallRef call = take(data);
  GError* error = nullptr;
  GList* items = secret_service_search_finish(call->service, result, &error);
  // The error is tested rather than the list, because a null list also means that nothing matched.
  if (error != nullptr) {
    call->fail(error);
    g_error_free(error);
    return;
  }
  if (items == nullptr) {
    call->answer(Outcome::value(vault_key_answer(std::nullopt)));
    return;
  }
  // The search does not ask for all matches, so the first item is the one to use.
  auto* item = static_cast<SecretItem*>(items->data);
  SecretValue* value = secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item);
  if (value == nullptr) {
    // Still locked after the search asked to unlock it: the user refused.
    call->answer(Outcome::error(keyring_failure(KeyringFault::kLocked, call->timeout_ms)));
  } else {
    // The text belongs to value, so the answer is built before the unref. A secret that is not
    // text gives null and counts as no key.
    const gchar* text = secret_value_get_text(value);
    call->answer(Outcome::value(
        vault_key_answer(text != nullptr ? std::optional<std::string_view>(text) : std::nullopt)));
    secret_value_unref(value);
  }
  g_list_free_full(items, g_object_unref);
}

void on_service_for_load(GObject*, GAsyncResult* result, gpointer data) {
  const CallRef call = take(data);
  GError* error = nullptr;
  // Kept in the Call because on_searched needs the same service to finish the search; the
  // destructor releases it.
  call->service = secret_service_get_finish(result, &error);
  if (call->service == nullptr) {
    call->fail(error);
    if (error != nullptr) g_error_free(error);
    return;
  }
  // Stops here so that no search, and no unlock prompt, starts for a command already answered.
  if (call->answered) return;  // timed out meanwhile
  GHashTable* attributes = call->attributes();
  secret_service_search(
      call->service, vault_key_schema(), attributes,
      static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
      call->cancellable, on_searched, hold(call));
  g_hash_table_unref(attributes);
}

void on_stored(GObject*, GAsyncResult* result, gpointer data) {
  const CallRef call = take(data);
  GError* error = nullptr;
  if (!secret_password_store_finish(result, &error)) {
    call->fail(error);
    if (error != nullptr) g_error_free(error);
    return;
  }
  // The key is sent only once the store has succeeded, so the page does not seal a password with a
  // key that was not kept.
  call->answer(Outcome::value(vault_key_answer(call->new_key)));
}

void on_cleared(GObject*, GAsyncResult* result, gpointer data) {
  const CallRef call = take(data);
  GError* error = nullptr;
  secret_password_clear_finish(result, &error);  // FALSE without error: nothing was kept
  if (error != nullptr) {
    call->fail(error);
    g_error_free(error);
    return;
  }
  call->answer(Outcome::value("null"));
}

}  // namespace

void SecretStore::run(KeyringCommand command, Reply reply) {
  auto call = std::make_shared<Call>();
  call->reply = std::move(reply);
  call->timeout_ms = timeout_ms_;
  call->data_folder = data_folder_;
  // Armed before any request, so that the branch without random bytes, which replies before run
  // returns, finds a timer to remove.
  start_timer(call);
  GHashTable* attributes = call->attributes();
  switch (command) {
    case KeyringCommand::kLoadVaultKey:
      secret_service_get(SECRET_SERVICE_OPEN_SESSION, call->cancellable, on_service_for_load,
                         hold(call));
      break;
    case KeyringCommand::kCreateVaultKey:
      if (auto key = draw_vault_key()) {
        // Held in the Call so that on_stored can send the very key that was stored.
        call->new_key = std::move(*key);
        // An item with the same attributes is updated in place, so creating again replaces the
        // earlier key.
        secret_password_storev(vault_key_schema(), attributes, SECRET_COLLECTION_DEFAULT,
                               kVaultKeyLabel.data(), call->new_key.c_str(), call->cancellable,
                               on_stored, hold(call));
      } else {
        call->answer(Outcome::error(
            keyring_failure(KeyringFault::kService, timeout_ms_, "no random source")));
      }
      break;
    case KeyringCommand::kForgetVaultKey:
      secret_password_clearv(vault_key_schema(), attributes, call->cancellable, on_cleared,
                             hold(call));
      break;
  }
  g_hash_table_unref(attributes);
}

}  // namespace tarnwick
