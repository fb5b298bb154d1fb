/*
 * Sends form POSTs from one worker thread, so the caller does not wait for the network. postForm
 * encodes the fields, queues a Transfer and wakes the worker, which sets up an easy handle, drives
 * it through the multi handle and posts the outcome to the World as an HttpResponse. The queue and
 * the stop flag are shared under a mutex, while the running transfers belong to the worker alone
 * until it is joined. The World must outlive the client, since the worker may post to it until
 * then.
 */
#include "platform/net/CurlHttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/World.h"

namespace quorvana {

namespace {

constexpr std::size_t kMaxReplyBytes = 1u << 20;

// Global setup must be finished before other curl calls, and call_once makes threads that arrive
// together wait for it.
void initCurlOnce() {
  static std::once_flag ready;
  std::call_once(ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Owns everything curl uses during one request. Curl keeps raw pointers to body, errorText,
// headers and the Transfer itself, so the object stays at one heap address until its easy handle
// is cleaned up.
struct Transfer {
  std::string url;
  std::string body;
  std::function<void(const HttpResponse&)> done;
  std::string reply;
  bool tooLarge = false;
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;

  ~Transfer() {
    // The easy handle goes first because it still refers to the header list.
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }
};

std::size_t collectReply(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // The limit itself is allowed: with 1048000 bytes held, a chunk of 576 fits and one of 577 is
  // refused. tooLarge lets responseOf name the size instead of curl's general write error.
  if (transfer->reply.size() + bytes > kMaxReplyBytes) {
    transfer->tooLarge = true;
    return 0;  // curl ends the transfer with a write error
  }
  transfer->reply.append(data, bytes);
  return bytes;
}

// Sets up the easy handle; false when curl refused an option (the reason is in errorText).
bool prepare(Transfer& transfer) {
  transfer.easy = curl_easy_init();
  if (!transfer.easy) return false;
  CURL* easy = transfer.easy;
  // curl would add "Accept: */*" (and "Expect:" for big bodies); the wallet protocol sends
  // nothing but the form, so both are switched off.
  for (const char* header : {"Content-Type: application/x-www-form-urlencoded", "Accept:", "Expect:"})
    transfer.headers = curl_slist_append(transfer.headers, header);
  // Set first, so that a later refused option can leave its reason in errorText. The `ok &&` chain
  // stops at the first refusal and keeps that reason.
  bool ok = curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_URL, transfer.url.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  // Keeps curl from using signals for timeouts, which does not work reliably in a program with
  // several threads.
  ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers) == CURLE_OK;
  // The explicit size lets the body hold zero bytes. POSTFIELDS makes the request a POST and does
  // not copy the data, hence the body is kept in the Transfer.
  ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(transfer.body.size())) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.body.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 60L) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collectReply) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
  return ok;
}

// A transport failure carries no status or body. An HTTP error keeps both, so a 404 page can still
// be read, and a status below 400, such as 302, is passed on as a plain response.
HttpResponse responseOf(Transfer& transfer, CURLcode result) {
  HttpResponse response;
  if (result != CURLE_OK) {
    response.transportError = true;
    if (transfer.tooLarge)
      response.error = "the reply is over " + std::to_string(kMaxReplyBytes) + " bytes";
    else
      response.error = transfer.errorText[0] ? transfer.errorText : curl_easy_strerror(result);
    return response;
  }
  long status = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  response.status = static_cast<int>(status);
  response.body = std::move(transfer.reply);
  if (status >= 400) {
    response.httpError = true;
    response.error = "HTTP " + std::to_string(status);
  }
  return response;
}

}  // namespace

// The mutex guards `incoming` and `stopping` only. `multi` and `running` are used without a lock
// by the worker, so the Engine may be destroyed only after the thread has been joined.
struct CurlHttpClient::Engine {
  explicit Engine(World& w) : world(w), multi(curl_multi_init()) {}
  ~Engine() {
    // Curl wants easy handles taken out of the multi handle before they are cleaned up, and the
    // multi handle closed last.
    for (auto& [easy, transfer] : running) curl_multi_remove_handle(multi, easy);
    running.clear();
    curl_multi_cleanup(multi);
  }

  World& world;
  std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>>(true);
  CURLM* multi;
  std::mutex mutex;
  std::vector<std::unique_ptr<Transfer>> incoming;
  bool stopping = false;
  std::map<CURL*, std::unique_ptr<Transfer>> running;
  std::thread thread;

  // Called on the worker thread. The posted function holds its own reference to the flag, so it
  // can run after the Engine is gone, and it reads the flag just before calling `done`, not when
  // posting.
  void deliver(std::function<void(const HttpResponse&)> done, HttpResponse response) {
    if (!done) return;
    world.post([flag = live, done = std::move(done), response = std::move(response)] {
      if (flag->load()) done(response);
    });
  }

  void startIncoming() {
    std::vector<std::unique_ptr<Transfer>> batch;
    {
      std::lock_guard lock(mutex);
      // The queue is emptied in one swap, so postForm is not held up while the handles are set up.
      // A request that cannot be set up is still answered, as a transport error.
      batch.swap(incoming);
    }
    for (auto& transfer : batch) {
      if (!prepare(*transfer) || curl_multi_add_handle(multi, transfer->easy) != CURLM_OK) {
        HttpResponse response;
        response.transportError = true;
        response.error = transfer->errorText[0] ? transfer->errorText : "the request could not be set up";
        deliver(std::move(transfer->done), std::move(response));
        continue;
      }
      CURL* easy = transfer->easy;
      running.emplace(easy, std::move(transfer));
    }
  }

  void finishDone() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto it = running.find(message->easy_handle);
      if (it == running.end()) continue;
      std::unique_ptr<Transfer> transfer = std::move(it->second);
      running.erase(it);
      curl_multi_remove_handle(multi, transfer->easy);
      HttpResponse response = responseOf(*transfer, message->data.result);
      deliver(std::move(transfer->done), std::move(response));
    }
  }

  // A request queued after startIncoming is not left waiting, because a wakeup sent before the
  // poll makes that poll return at once. When `stopping` is seen, transfers still queued or
  // running are dropped without calling `done`.
  void run() {
    for (;;) {
      {
        std::lock_guard lock(mutex);
        if (stopping) return;
      }
      startIncoming();
      int active = 0;
      curl_multi_perform(multi, &active);
      finishDone();
      // Sleeps until a socket is ready, a curl timeout is due, or postForm / the destructor wakes it.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
  }
};

CurlHttpClient::CurlHttpClient(World& world) {
  initCurlOnce();
  engine_ = std::make_shared<Engine>(world);
  // The thread only borrows the Engine; the destructor's join is what keeps the pointer valid.
  engine_->thread = std::thread([engine = engine_.get()] { engine->run(); });
}

CurlHttpClient::~CurlHttpClient() {
  // Cleared first, so replies already posted to the World are dropped as well. The wakeup after
  // `stopping` is set spares join a wait of up to the 1000 ms poll timeout.
  engine_->live->store(false);
  {
    std::lock_guard lock(engine_->mutex);
    engine_->stopping = true;
  }
  curl_multi_wakeup(engine_->multi);
  if (engine_->thread.joinable()) engine_->thread.join();
}

// For example, the fields a = "x y" and b = "1&2" give a=x%20y&b=1%262. Escaping keeps a '&' or
// '=' inside a value from being read as a separator, and an empty value still gets its "name=".
std::string CurlHttpClient::encodeForm(const FormFields& fields) {
  std::string body;
  auto append = [&body](const std::string& text) {
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (escaped) body += escaped;
    curl_free(escaped);
  };
  // This method is static and may run before a client exists.
  initCurlOnce();
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    append(name);
    body += '=';
    append(value);
  }
  return body;
}

void CurlHttpClient::postForm(const std::string& url, const FormFields& fields,
                              std::function<void(const HttpResponse&)> done) {
  auto transfer = std::make_unique<Transfer>();
  transfer->url = url;
  transfer->body = encodeForm(fields);
  transfer->done = std::move(done);
  {
    std::lock_guard lock(engine_->mutex);
    engine_->incoming.push_back(std::move(transfer));
  }
  curl_multi_wakeup(engine_->multi);
}

}  // namespace quorvana
