// Navigation and new-window decisions.
#include "host_gtk/access_policy.h"

#include "host_logic/origin.h"

namespace tarnwick {

namespace {

// Settles a navigation or new-window request by calling use or ignore on the decision, then
// returns TRUE so that no later handler decides it again; FALSE leaves the decision to WebKit.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  // The flag is packed into the pointer value itself, 1 or 0, so there is nothing to free and it
  // must never be dereferenced.
  const bool dev_server_is_app = GPOINTER_TO_INT(data) != 0;
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // The null test comes first, so a request without an address is refused and is_app_uri never
      // receives null.
      if (uri != nullptr && is_app_uri(uri, dev_server_is_app)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    // Refused whatever the address, even one that is_app_uri would accept.
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;  // responses: WebKit's own handling
  }
}

}  // namespace

// Call this before the first load, because navigations decided before the handlers are connected
// are not checked.
void lock_navigation(WebKitWebView* view, bool dev_server_is_app) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy),
                   GINT_TO_POINTER(dev_server_is_app ? 1 : 0));
  // "create" asks for a new web view for window.open and similar; none is ever made.
  g_signal_connect(view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
}

}  // namespace tarnwick
