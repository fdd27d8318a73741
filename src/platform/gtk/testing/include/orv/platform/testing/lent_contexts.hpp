#pragma once

// For tests: how many of the script contexts that the web engine lent to the page's calls (one
// with each call's message) are still alive. The program may use such a context only while the
// engine's signal for the call runs; one still alive while calls wait for their answers is kept
// by somebody.

#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <atomic>

namespace orv::platform::testing {

class LentContexts {
  public:
    // Counts from the first call on; false when the engine's signal cannot be watched.
    static bool watch() {
        static const gulong hook = [] {
            // Its signals exist once its class does.
            g_type_class_ref(WEBKIT_TYPE_USER_CONTENT_MANAGER);
            return g_signal_add_emission_hook(g_signal_lookup("script-message-with-reply-received",
                                                              WEBKIT_TYPE_USER_CONTENT_MANAGER),
                                              0, &LentContexts::count, nullptr, nullptr);
        }();
        return hook != 0;
    }
    static int alive() { return alive_; }
    static int ever() { return ever_; }

  private:
    static gboolean count(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
        JSCContext* js = jsc_value_get_context(JSC_VALUE(g_value_get_object(&values[1])));
        if (g_object_get_data(G_OBJECT(js), "orv-counted") == nullptr) {
            g_object_set_data(G_OBJECT(js), "orv-counted", GINT_TO_POINTER(1));
            ++alive_;
            ++ever_;
            g_object_weak_ref(
                G_OBJECT(js), [](gpointer, GObject*) { --alive_; }, nullptr);
        }
        return TRUE;
    }
    static inline std::atomic<int> alive_{0};
    static inline std::atomic<int> ever_{0};
};

}  // namespace orv::platform::testing
