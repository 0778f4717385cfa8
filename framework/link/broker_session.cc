#include "framework/link/broker_session.h"

#include <mosquitto.h>

#include "framework/link/topics.h"
#include "framework/platform/clock.h"

namespace Link {
namespace {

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
  mosquitto_lib_init();
  Session session;
  // The router's own client id and clean session off: this is the session the router takes up.
  mosquitto* client = mosquitto_new(local_id.c_str(), false, &session);
  std::string failure;
  SessionOutcome outcome = SessionOutcome::kNoBroker;
  if (client == nullptr) {
    failure = "the MQTT client could not be made";
    outcome = SessionOutcome::kFailed;
  }
  int rc = MOSQ_ERR_SUCCESS;
  if (failure.empty()) {
    mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(client, [](mosquitto*, void* data, int result) {
      static_cast<Session*>(data)->connect_result = result;
    });
    mosquitto_subscribe_callback_set(
        client, [](mosquitto*, void* data, int, int count, const int* granted) {
          auto* s = static_cast<Session*>(data);
          s->subscribed = count == 1 && granted[0] == 1;
          s->refused = !s->subscribed;
        });
    rc = mosquitto_username_pw_set(client, local_id.c_str(), password.c_str());
    if (rc == MOSQ_ERR_SUCCESS && !settings.tls_ca.empty()) {
      rc = mosquitto_tls_set(client, settings.tls_ca.c_str(), nullptr, nullptr, nullptr, nullptr);
    }
    if (rc != MOSQ_ERR_SUCCESS) outcome = SessionOutcome::kFailed;
    if (rc == MOSQ_ERR_SUCCESS) {
      // Without waiting here for the connection: the loop below waits at most five seconds.
      rc = mosquitto_connect_async(client, settings.host.c_str(), settings.port,
                                   settings.keep_alive);
    }
    // A host that cannot be resolved or reached fails here already.
    if (rc != MOSQ_ERR_SUCCESS) failure = mosquitto_strerror(rc);
  }
  password.assign(password.size(), '\0');
  // Waits up to five seconds for the broker's answers.
  const int64_t end = platform::MonotonicNanoseconds() + 5'000'000'000;
  bool asked = false;
  while (failure.empty() && !session.subscribed && !session.refused &&
         platform::MonotonicNanoseconds() < end) {
    rc = mosquitto_loop(client, 100, 1);
    if (rc != MOSQ_ERR_SUCCESS) failure = mosquitto_strerror(rc);
    if (session.connect_result > 0) {
      failure = mosquitto_connack_string(session.connect_result);
      // 4: bad user name or password; 5: not authorised (mosquitto's answer to a wrong password).
      outcome = session.connect_result == 4 || session.connect_result == 5
                    ? SessionOutcome::kLoginRefused
                    : SessionOutcome::kRefused;
    }
    if (failure.empty() && session.connect_result == 0 && !asked) {
      asked = true;
      const std::string topic = InboxTopic(local_id);
      rc = mosquitto_subscribe(client, nullptr, topic.c_str(), 1);
      if (rc != MOSQ_ERR_SUCCESS) {
        failure = mosquitto_strerror(rc);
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
    mosquitto_disconnect(client);  // Ignore error: the session stays with the broker either way
    mosquitto_destroy(client);
  }
  mosquitto_lib_cleanup();
  if (failure.empty()) return {SessionOutcome::kMade, ""};
  return {outcome, failure};
}

}  // namespace Link
