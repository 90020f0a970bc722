#include "engine/WebRequest.hpp"

#include <httplib.h>

#include <mutex>
#include <thread>
#include <vector>

#include "engine/App.hpp"

namespace engine {

namespace {
// Joins the App's request threads when the App goes, so none outlives what it posts to.
class WebRequestWorkers : public AppService {
 public:
  ~WebRequestWorkers() override {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
      threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
  }
  void Launch(App& app, std::string url, std::function<void(const WebResult&)> done) {
    std::lock_guard<std::mutex> lock(mutex_);
    threads_.emplace_back([this, &app, url = std::move(url), done = std::move(done)]() mutable {
      WebResult r = WebRequest::Fetch(url);
      std::lock_guard<std::mutex> lock(mutex_);
      if (!closed_) app.Post([r = std::move(r), done = std::move(done)] { done(r); });
    });
  }

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
  bool closed_ = false;
};
}  // namespace

void WebRequest::Get(App& app, std::string url, std::function<void(const WebResult&)> done) {
  auto* workers = app.GetService<WebRequestWorkers>();
  if (!workers) workers = &app.AddService<WebRequestWorkers>();
  workers->Launch(app, std::move(url), std::move(done));
}

WebResult WebRequest::Fetch(const std::string& url) {
  WebResult r;
  r.isDone = true;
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
}

}  // namespace engine
