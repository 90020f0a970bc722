#pragma once
// HTTP GET of a document on a worker thread; the completion runs on the App's main thread in
// frame phase 1. Plain http only (no TLS in this build); chunked transfer is off as asked.
#include <functional>
#include <memory>
#include <string>

namespace engine {

class App;

struct WebResult {
  bool isDone = false;
  bool isNetworkError = false;  // no answer (refused, unreachable, timed out, bad address)
  bool isHttpError = false;     // answered with a status of 400 or more
  int responseCode = 0;
  std::string error;  // empty on success
  std::string text;   // the downloaded document
};

class WebRequest {
 public:
  static constexpr int kConnectTimeoutSeconds = 10;
  static constexpr int kReadTimeoutSeconds = 20;
  static constexpr size_t kMaxDocumentBytes = 4 * 1024 * 1024;

  // Starts `url` on the App's request worker; `done` runs on its main thread.
  static void Get(App& app, std::string url, std::function<void(const WebResult&)> done);
  // The blocking fetch the worker runs (exposed for tests of the parsing and errors).
  static WebResult Fetch(const std::string& url);
  // Request threads the App still holds (running, or finished and not yet joined).
  static size_t WorkerThreads(App& app);
};

}  // namespace engine
