/*
 * Turns each MessageBudget verdict into what the sender sees. admit() passes a request, refuses it
 * or marks the sender as flooding, and endOfMessage() carries out the close. The flooding mark is
 * never cleared, so later requests fail without asking the budget again.
 */
#include "server/net/SenderBudget.h"

#include <string>

#include "server/net/JsonText.h"
#include "server/net/Log.h"

namespace quorvana::server::net {

bool SenderBudget::admit(Connection* connection, Metrics& metrics, std::string_view op, std::size_t bytes,
                         MessageBudget::Clock::time_point now) {
  if (flooding_) return false;
  switch (budget_.take(bytes, now)) {
    case MessageBudget::Verdict::Accept: return true;
    case MessageBudget::Verdict::Close: flooding_ = true; return false;
    case MessageBudget::Verdict::Refuse: break;
  }
  // The flag stays set until endOfMessage() clears it. Without a connection the request is still
  // refused, but nothing is sent or counted.
  if (!refusedInMessage_ && connection) {
    refusedInMessage_ = true;
    metrics.error(ErrorKind::Refused);
    connection->send(makeFrame(writeError(op, "RateLimited", "too many messages: slow down")));
  }
  return false;
}

void SenderBudget::endOfMessage(Connection* connection, Metrics& metrics) {
  refusedInMessage_ = false;
  if (!flooding_ || closed_ || !connection) return;
  closed_ = true;
  metrics.error(ErrorKind::RateLimited);
  logLine(LogLevel::Warn, "rate_limited",
          {{"conn", std::to_string(connection->id())}, {"remote", connection->remoteAddress()}});
  connection->close(CloseCode::PolicyViolation, "message rate limit exceeded");
}

}  // namespace quorvana::server::net
