// The country labels from a geolocation service's JSON answer (served here on 127.0.0.1).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "engine/App.hpp"
#include "engine/ui/Text.hpp"
#include "launcher/Locating.hpp"
#include "support/QuietConfig.hpp"

namespace {

// Answers every request on 127.0.0.1 with one JSON document (a plain socket, so that the test
// shares no HTTP library build with the engine's client).
class GeoServer {
 public:
  // The socket is listening and the port is known before the thread starts, so a client may
  // connect as soon as the constructor returns.
  explicit GeoServer(std::string body) : body_(std::move(body)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the system for a free one. getsockname
    // then reads back the port that was given.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        const int c = ::accept(fd_, nullptr, nullptr);
        // A failing accept is the thread's only way out, and the destructor brings it about.
        if (c < 0) return;
        std::string request;
        char buf[1024];
        // The request can arrive in several pieces, so it reads on until the empty line that ends
        // the headers. If the client closes early or the read fails, the loop stops and the reply
        // is still attempted.
        while (request.find("\r\n\r\n") == std::string::npos) {
          const ssize_t n = ::read(c, buf, sizeof buf);
          if (n <= 0) break;
          request.append(buf, static_cast<size_t>(n));
        }
        // Content-Length counts the bytes of body_, so the client knows where the answer ends.
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body_.size()) +
            "\r\nConnection: close\r\n\r\n" + body_;
        (void)!::write(c, reply.data(), reply.size());
        ::close(c);
      }
    });
  }
  // On Linux the shutdown wakes a thread blocked in accept, which lets the join return. The join
  // cannot be left out: destroying a std::thread that is still joinable ends the program.
  ~GeoServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  int port = 0;

 private:
  std::string body_;
  int fd_ = -1;
  std::thread thread_;
};

// Points into Text components that the App holds, so a Labels must not be used after its App is
// gone.
struct Labels {
  engine::ui::Text *state, *continent, *country, *city;
};

// Runs Locating against `url` until its request has finished (bounded).
Labels Detect(engine::App& app, const std::string& url) {
  engine::GameObject& o = app.CreateObject("Locating");
  // Each label starts with a text of its own, so a test can tell a label that was left alone from
  // one that was emptied.
  auto text = [&](const char* name, const char* initial) {
    auto& t = app.CreateObject(name).AddComponent<engine::ui::Text>();
    t.text = initial;
    return &t;
  };
  Labels l{text("State", "state"), text("Continent", "continent"), text("Country", "country"), text("City", "city")};
  auto& loc = o.AddComponent<Locating>();
  loc.serviceUrl = url;
  loc.textState = engine::Ref<engine::ui::Text>(l.state);
  loc.textContinent = engine::Ref<engine::ui::Text>(l.continent);
  loc.textCountry = engine::Ref<engine::ui::Text>(l.country);
  loc.textCity = engine::Ref<engine::ui::Text>(l.city);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // One step runs before the loop so that the task can start. Asking at once could find nothing
  // running and return too early.
  app.Step(0.02f);
  // The request needs real time, not game time, so the limit is 30 s on the steady clock with a
  // short sleep between steps. On a timeout the labels come back as they are and the caller's
  // checks decide.
  while (loc.IsTaskRunning(Locating::kDetectCountry) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    app.Step(0.02f);
  }
  return l;
}

TEST(LocatingTest, ShowsContinentCountryAndCityOfTheAnswer) {
  GeoServer geo(R"({"status":"success","continent":"Europe","country":"Germany","countryCode":"DE","city":"Berlin",
                    "lat":"52.5"})");
  engine::App app(testing_support::QuietConfig());
  engine::App::Scope scope(app);
  Labels l = Detect(app, "http://127.0.0.1:" + std::to_string(geo.port) + "/json");
  // The state label began as "state", so an empty text shows that success clears it.
  EXPECT_EQ(l.state->text, "");
  EXPECT_EQ(l.continent->text, "Europe");
  EXPECT_EQ(l.country->text, "Germany");
  EXPECT_EQ(l.city->text, "Berlin");
}

TEST(LocatingTest, AnAnswerWithoutCityLeavesTheCityEmpty) {
  GeoServer geo(R"({"continent":"Asia","country":"Turkey","lat":39.9})");  // a number where a text belongs
  engine::App app(testing_support::QuietConfig());
  engine::App::Scope scope(app);
  Labels l = Detect(app, "http://127.0.0.1:" + std::to_string(geo.port) + "/json");
  EXPECT_EQ(l.country->text, "Turkey");
  // The missing city empties the label; it does not keep its first text "city". The numeric lat
  // does not stop the country from being read either.
  EXPECT_EQ(l.city->text, "");
}

TEST(LocatingTest, ANetworkErrorSaysSoAndKeepsTheOtherLabels) {
  engine::App app(testing_support::QuietConfig());
  engine::App::Scope scope(app);
  // Relies on nothing listening on port 1 of the local machine, so the connection is refused.
  Labels l = Detect(app, "http://127.0.0.1:1/json");
  // rfind with position 0 matches only at the very start of the text. The size check after it
  // requires a message behind the prefix.
  EXPECT_EQ(l.state->text.rfind("error : ", 0), 0u) << l.state->text;
  EXPECT_GT(l.state->text.size(), std::string("error : ").size());
  EXPECT_EQ(l.country->text, "country");
  EXPECT_EQ(l.city->text, "city");
}

}  // namespace
