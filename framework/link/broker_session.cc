// The broker session that a join makes for this computer: the broker keeps messages for a
// computer only once its persistent session exists, so joining makes it at once instead of at the
// router's first connection. The MQTT client library is loaded here, when a join needs it, so that
// no program maps it and its TLS libraries at its start only because it could join.
#include "framework/link/broker_session.h"

#include <mosquitto.h>

#include <string>
#include <type_traits>

#include "framework/link/topics.h"
#include "framework/platform/clock.h"
#include "framework/platform/shared_library.h"

namespace Link {
namespace {

constexpr char kMosquittoLibrary[] = "libmosquitto.so.1";

// The functions of the client library that the session uses, typed by its header.
struct Mosquitto {
  decltype(&mosquitto_lib_init) lib_init = nullptr;
  decltype(&mosquitto_lib_cleanup) lib_cleanup = nullptr;
  decltype(&mosquitto_new) make = nullptr;
  decltype(&mosquitto_destroy) destroy = nullptr;
  decltype(&mosquitto_int_option) int_option = nullptr;
  decltype(&mosquitto_connect_callback_set) connect_callback_set = nullptr;
  decltype(&mosquitto_subscribe_callback_set) subscribe_callback_set = nullptr;
  decltype(&mosquitto_username_pw_set) username_pw_set = nullptr;
  decltype(&mosquitto_tls_set) tls_set = nullptr;
  decltype(&mosquitto_connect_async) connect_async = nullptr;
  decltype(&mosquitto_loop) loop = nullptr;
  decltype(&mosquitto_subscribe) subscribe = nullptr;
  decltype(&mosquitto_disconnect) disconnect = nullptr;
  decltype(&mosquitto_strerror) strerror = nullptr;
  decltype(&mosquitto_connack_string) connack_string = nullptr;
};

// Loads the client library and finds its functions; "" when all are there, otherwise why not.
std::string LoadMosquitto(Mosquitto* m) {
  void* library = platform::LoadSharedLibrary(kMosquittoLibrary);
  if (library == nullptr) {
    return std::string("the MQTT client library ") + kMosquittoLibrary +
           " could not be loaded: " + platform::SharedLibraryError();
  }
  std::string missing;
  auto find = [&](auto** function, const char* name) {
    *function = reinterpret_cast<std::remove_reference_t<decltype(*function)>>(
        platform::SharedLibrarySymbol(library, name));
    if (*function == nullptr && missing.empty()) missing = name;
  };
  find(&m->lib_init, "mosquitto_lib_init");
  find(&m->lib_cleanup, "mosquitto_lib_cleanup");
  find(&m->make, "mosquitto_new");
  find(&m->destroy, "mosquitto_destroy");
  find(&m->int_option, "mosquitto_int_option");
  find(&m->connect_callback_set, "mosquitto_connect_callback_set");
  find(&m->subscribe_callback_set, "mosquitto_subscribe_callback_set");
  find(&m->username_pw_set, "mosquitto_username_pw_set");
  find(&m->tls_set, "mosquitto_tls_set");
  find(&m->connect_async, "mosquitto_connect_async");
  find(&m->loop, "mosquitto_loop");
  find(&m->subscribe, "mosquitto_subscribe");
  find(&m->disconnect, "mosquitto_disconnect");
  find(&m->strerror, "mosquitto_strerror");
  find(&m->connack_string, "mosquitto_connack_string");
  if (!missing.empty())
    return std::string("the MQTT client library ") + kMosquittoLibrary + " lacks " + missing;
  return "";
}

struct Session {
  int connect_result = -1;  // the broker's answer; -1 while none came
  bool subscribed = false;
  bool refused = false;
};

}  // namespace

SessionResult MakeBrokerSession(const BrokerSettings& settings, const std::string& local_id) {
  std::string password;
  if (!ReadPassword(settings.password_file, &password)) {
    return {SessionOutcome::kFailed, "cannot read the password file " + settings.password_file};
  }
  Mosquitto m;
  if (std::string why = LoadMosquitto(&m); !why.empty()) {
    password.assign(password.size(), '\0');
    return {SessionOutcome::kFailed, why};
  }
  m.lib_init();
  Session session;
  // The router's own client id and clean session off: this is the session the router takes up.
  mosquitto* client = m.make(local_id.c_str(), false, &session);
  std::string failure;
  SessionOutcome outcome = SessionOutcome::kNoBroker;
  if (client == nullptr) {
    failure = "the MQTT client could not be made";
    outcome = SessionOutcome::kFailed;
  }
  int rc = MOSQ_ERR_SUCCESS;
  if (failure.empty()) {
    m.int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    m.connect_callback_set(client, [](mosquitto*, void* data, int result) {
      static_cast<Session*>(data)->connect_result = result;
    });
    m.subscribe_callback_set(client,
                             [](mosquitto*, void* data, int, int count, const int* granted) {
                               auto* s = static_cast<Session*>(data);
                               s->subscribed = count == 1 && granted[0] == 1;
                               s->refused = !s->subscribed;
                             });
    rc = m.username_pw_set(client, local_id.c_str(), password.c_str());
    if (rc == MOSQ_ERR_SUCCESS && !settings.tls_ca.empty()) {
      rc = m.tls_set(client, settings.tls_ca.c_str(), nullptr, nullptr, nullptr, nullptr);
    }
    if (rc != MOSQ_ERR_SUCCESS) outcome = SessionOutcome::kFailed;
    if (rc == MOSQ_ERR_SUCCESS) {
      // Without waiting here for the connection: the loop below waits at most five seconds.
      rc = m.connect_async(client, settings.host.c_str(), settings.port, settings.keep_alive);
    }
    // A host that cannot be resolved or reached fails here already.
    if (rc != MOSQ_ERR_SUCCESS) failure = m.strerror(rc);
  }
  password.assign(password.size(), '\0');
  // Waits up to five seconds for the broker's answers.
  const int64_t end = platform::MonotonicNanoseconds() + 5'000'000'000;
  bool asked = false;
  while (failure.empty() && !session.subscribed && !session.refused &&
         platform::MonotonicNanoseconds() < end) {
    rc = m.loop(client, 100, 1);
    if (rc != MOSQ_ERR_SUCCESS) failure = m.strerror(rc);
    if (session.connect_result > 0) {
      failure = m.connack_string(session.connect_result);
      // 4: bad user name or password; 5: not authorised (mosquitto's answer to a wrong password).
      outcome = session.connect_result == 4 || session.connect_result == 5
                    ? SessionOutcome::kLoginRefused
                    : SessionOutcome::kRefused;
    }
    if (failure.empty() && session.connect_result == 0 && !asked) {
      asked = true;
      const std::string topic = InboxTopic(local_id);
      rc = m.subscribe(client, nullptr, topic.c_str(), 1);
      if (rc != MOSQ_ERR_SUCCESS) {
        failure = m.strerror(rc);
        outcome = SessionOutcome::kRefused;
      }
    }
  }
  if (failure.empty() && session.refused) {
    failure = "the broker refused this computer's topic";
    outcome = SessionOutcome::kRefused;
  }
  if (failure.empty() && !session.subscribed) failure = "the broker did not answer";
  if (client != nullptr) {
    m.disconnect(client);  // Ignore error: the session stays with the broker either way
    m.destroy(client);
  }
  m.lib_cleanup();
  if (failure.empty()) return {SessionOutcome::kMade, ""};
  return {outcome, failure};
}

}  // namespace Link
