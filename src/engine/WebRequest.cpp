#include "engine/WebRequest.hpp"

#ifndef __EMSCRIPTEN__
#include <httplib.h>
#endif

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/App.hpp"

namespace engine {

namespace {
// Joins the App's request threads when the App goes, so none outlives what it posts to.
class WebRequestWorkers : public AppService {
 public:
  // Waits for requests still in flight, whose results are then dropped without calling `done`. The
  // joins happen outside the lock because each worker needs the mutex to finish.
  ~WebRequestWorkers() override {
    std::vector<Worker> threads;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
      threads.swap(threads_);
    }
    for (auto& w : threads) w.thread.join();
  }
  void Launch(App& app, std::string url, std::function<void(const WebResult&)> done) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Join the requests that have finished, so that a long session does not keep a thread (and
    // its stack) for every request it ever made.
    std::erase_if(threads_, [](Worker& w) {
      if (!w.finished->load()) return false;
      w.thread.join();
      return true;
    });
    auto finished = std::make_shared<std::atomic<bool>>(false);
    threads_.push_back({std::thread([this, &app, finished, url = std::move(url), done = std::move(done)]() mutable {
                          WebResult r = WebRequest::Fetch(url);
                          // Held across the check and the post, so the service cannot close in
                          // between and the App is still there to post to.
                          std::lock_guard<std::mutex> lock(mutex_);
                          if (!closed_) app.Post([r = std::move(r), done = std::move(done)] { done(r); });
                          // Set while the mutex is held: once Launch holds it and sees true, the
                          // worker needs the lock no more, so joining it there cannot deadlock.
                          finished->store(true);
                        }),
                        finished});
  }
  // Includes finished threads that the next Launch has yet to join.
  size_t threadCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_.size();
  }

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  std::mutex mutex_;
  std::vector<Worker> threads_;
  bool closed_ = false;
};
}  // namespace

void WebRequest::Get(App& app, std::string url, std::function<void(const WebResult&)> done) {
#ifdef __EMSCRIPTEN__
  // No worker threads in the web build: the answer is posted to the next frame as a worker's would be.
  app.Post([r = Fetch(url), done = std::move(done)] { done(r); });
  return;
#endif
  auto* workers = app.GetService<WebRequestWorkers>();
  if (!workers) workers = &app.AddService<WebRequestWorkers>();
  workers->Launch(app, std::move(url), std::move(done));
}

size_t WebRequest::WorkerThreads(App& app) {
  auto* workers = app.GetService<WebRequestWorkers>();
  return workers ? workers->threadCount() : 0;
}

WebResult WebRequest::Fetch(const std::string& url) {
  WebResult r;
  r.isDone = true;
#ifdef __EMSCRIPTEN__
  // The browser has no blocking HTTP client on its main thread, and the web build has no threads.
  (void)url;
  r.isNetworkError = true;
  r.error = "web requests are not built for the browser yet";
  return r;
#else
  const std::string scheme = "http://";
  if (url.rfind(scheme, 0) != 0) {
    r.isNetworkError = true;
    r.error = url.rfind("https://", 0) == 0 ? "https is not supported" : "not an http address";
    return r;
  }
  std::string rest = url.substr(scheme.size());
  size_t slash = rest.find('/');
  std::string hostPort = rest.substr(0, slash);
  std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
  if (hostPort.empty() || hostPort.find_first_of(" \r\n\t@") != std::string::npos ||
      path.find_first_of(" \r\n") != std::string::npos) {
    r.isNetworkError = true;
    r.error = "bad address";
    return r;
  }
  httplib::Client client(scheme + hostPort);
  client.set_connection_timeout(kConnectTimeoutSeconds, 0);
  client.set_read_timeout(kReadTimeoutSeconds, 0);
  client.set_follow_location(true);
  std::string body;
  bool tooLarge = false;
  auto res = client.Get(path.c_str(), [&](const char* data, size_t len) {
    if (body.size() + len > kMaxDocumentBytes) {
      tooLarge = true;
      return false;
    }
    body.append(data, len);
    return true;
  });
  if (tooLarge) {
    r.isNetworkError = true;
    r.error = "document too large";
    return r;
  }
  if (!res) {
    r.isNetworkError = true;
    r.error = httplib::to_string(res.error());
    return r;
  }
  r.responseCode = res->status;
  r.text = std::move(body);
  if (res->status >= 400) {
    r.isHttpError = true;
    r.error = "HTTP/1.1 " + std::to_string(res->status);
  }
  return r;
#endif
}

}  // namespace engine
