/*
 * Listens to one channel on its own thread and hands each message's payload to handler_. loop()
 * calls listenOnce() again and again until stopping_ is set; each call makes a new connection,
 * subscribes and reads until an error or the stop. The handler runs on that thread, so a slow one
 * delays later messages and the destructor. Redis does not keep messages for absent subscribers,
 * so those published between two connections are lost.
 */
#include "server/redis/RedisSubscriber.h"

#include <poll.h>

#include <chrono>

#include <hiredis/hiredis.h>

#include "server/log/Log.h"

namespace quorvana::server::redis {

RedisSubscriber::RedisSubscriber(RedisAddress address, std::string channel, Handler handler)
    : address_(std::move(address)), channel_(std::move(channel)), handler_(std::move(handler)) {}

RedisSubscriber::~RedisSubscriber() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

void RedisSubscriber::start() {
  thread_ = std::thread([this] { loop(); });
}

void RedisSubscriber::loop() {
  bool reported = false;
  while (!stopping_) {
    listenOnce();
    if (stopping_) break;
    if (!reported) logLine(LogLevel::Warn, "redis_subscription_lost", {{"channel", channel_}});
    reported = true;
    // Half a second in four naps, so a stop is noticed within about 125 ms.
    for (int i = 0; i < 4 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(125));
  }
}

void RedisSubscriber::listenOnce() {
  timeval timeout{1, 0};
  redisContext* context = redisConnectWithTimeout(address_.host.c_str(), address_.port, timeout);
  if (!context || context->err) {
    if (context) redisFree(context);
    return;
  }
  redisSetTimeout(context, timeout);
  auto call = [&](const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const auto& arg : args) {
      argv.push_back(arg.data());
      lengths.push_back(arg.size());
    }
    auto* reply = static_cast<redisReply*>(redisCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    const bool ok = reply && reply->type != REDIS_REPLY_ERROR;
    if (reply) freeReplyObject(reply);
    return ok;
  };
  // call() takes the confirmation of SUBSCRIBE off the connection, so the loop below starts with
  // what follows it.
  if (const auto auth = authCommand(address_); (!auth.empty() && !call(auth)) || !call({"SUBSCRIBE", channel_})) {
    redisFree(context);
    return;
  }
  listening_ = true;
  while (!stopping_) {
    void* raw = nullptr;
    // Replies already read come first; then wait for the socket a quarter second at a time.
    if (redisGetReplyFromReader(context, &raw) != REDIS_OK) break;
    if (raw) {
      auto* reply = static_cast<redisReply*>(raw);
      // A published message arrives as three elements: "message", the channel and the payload.
      // Other replies are dropped.
      if (reply->type == REDIS_REPLY_ARRAY && reply->elements == 3 && reply->element[0]->type == REDIS_REPLY_STRING &&
          std::string(reply->element[0]->str, reply->element[0]->len) == "message" &&
          reply->element[2]->type == REDIS_REPLY_STRING) {
        handler_(std::string(reply->element[2]->str, reply->element[2]->len));
      }
      freeReplyObject(reply);
      // One read can bring in several replies. Polling while some are still buffered would leave
      // them waiting until new bytes arrive.
      continue;
    }
    pollfd fd{context->fd, POLLIN, 0};
    const int ready = ::poll(&fd, 1, 250);
    if (ready < 0) break;
    // A quiet quarter second only leads back to the check of stopping_.
    if (ready == 0) continue;
    if (redisBufferRead(context) != REDIS_OK) break;
  }
  listening_ = false;
  redisFree(context);
}

}  // namespace quorvana::server::redis
