/*
 * Connects an App to its backend, sign-in, room service and desktop store, each server being
 * either a running one or one embedded in this process. The order in AddGameServices matters:
 * opening the embedded backend yields the sign-in secret and the store key that the later steps
 * hand on, and the room client comes last. Embedded servers are kept in an Owned, which callers
 * see only as a shared_ptr<void> and EmbeddedOf turns back into its two pointers. A config that
 * cannot be read mostly costs its settings, not the start: the error is logged or the defaults
 * stay.
 */
#include "GameServices.hpp"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/App.hpp"
#include "platform/ads/DesktopAdService.hpp"
#include "platform/backend/BackendClient.hpp"
#include "platform/backend/HttpBackendTransport.hpp"
#include "platform/backend/InProcessBackendTransport.hpp"
#include "platform/notify/DesktopNotifications.hpp"
#include "platform/rooms/EnetClientLink.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "platform/signin/DesktopSignIn.hpp"
#include "platform/store/DesktopStore.hpp"
#include "server/backend/EmbeddedBackend.hpp"
#include "server/rooms/LoopbackHub.hpp"
#include "server/rooms/ServerConfig.hpp"

namespace {

namespace pb = protocol::backend;

// Ticks the in-process room service on the App's clock before the room client reads its link.
class EmbeddedRooms final : public engine::AppService {
 public:
  EmbeddedRooms(engine::App& app, std::shared_ptr<server::rooms::LoopbackHub> hub) : app_(app), hub_(std::move(hub)) {}
  void OnMainThread() override { hub_->Tick(app_.time.realtimeSinceStartup); }

 private:
  engine::App& app_;
  std::shared_ptr<server::rooms::LoopbackHub> hub_;
};

// A backend that is not there: every call fails as a lost connection.
class NoBackend final : public platform::BackendTransport {
 public:
  // Answers before Send returns, so a caller must be ready for its reply while still inside the
  // call.
  void Send(pb::BackendCall, Done done) override {
    pb::BackendReply reply;
    reply.status = 503;
    reply.body = R"({"code":1600,"name":"ConnectionFailed","message":"the backend could not start"})";
    done(reply);
  }
};

// An unset and an empty USER both give "player", so the sign-in subject never ends up without a
// name.
std::string LocalUser() {
  const char* user = std::getenv("USER");
  return user && *user ? user : "player";
}

// What the owner from AddGameServices points to. A pointer stays null when that server runs
// elsewhere, and the backend's also when it could not be opened.
struct Owned {
  std::shared_ptr<server::rooms::LoopbackHub> hub;
  std::shared_ptr<server::backend::BackendService> backend;
};

// The store, the adverts and the local notifications of the desktop, their files in the data folder.
void AddDesktopServices(engine::App& app, const std::filesystem::path& assets, const std::string& storeKey) {
  const std::filesystem::path data =
      app.config().dataFolder.empty() ? engine::DefaultDataFolder() : app.config().dataFolder;
  const std::string profile = app.config().profile;
  // A missing file is no error here but reads as empty text; the parsing that follows has to cope
  // with it.
  auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  platform::DesktopStoreConfig store;
  try {
    store = platform::DesktopStoreConfig::Parse(read(assets / "store" / "store.json"));
  } catch (const std::exception& e) {
    app.log.Error(std::string("client: ") + e.what() + "; the store sells nothing");
  }
  // Set after the try because a successful Parse replaces the whole struct and would wipe them.
  store.secretKey = storeKey;
  // The profile is part of the name, so two profiles in one data folder keep separate files:
  // "default" uses store-pending-default.json.
  store.pendingFile = data / ("store-pending-" + profile + ".json");
  app.AddService<platform::DesktopStore>(app, store);

  platform::DesktopAdConfig ads;
  // With exceptions switched off, bad or empty text gives a value that is not an object, and the
  // advert defaults stay. The type checks below do the same for each field, since get<double>() on
  // a string would throw.
  const auto j = nlohmann::json::parse(read(assets / "ads" / "ads.json"), nullptr, false);
  if (j.is_object()) {
    if (j.contains("loadDelaySeconds") && j["loadDelaySeconds"].is_number())
      ads.loadDelaySeconds = j["loadDelaySeconds"].get<double>();
    if (j.contains("showSeconds") && j["showSeconds"].is_number()) ads.showSeconds = j["showSeconds"].get<double>();
  }
  app.AddService<platform::DesktopAdService>(app, ads);

  platform::DesktopNotificationsConfig notify;
  notify.scheduleFile = data / ("notifications-" + profile + ".json");
  app.AddService<platform::DesktopNotifications>(app, notify);
}

}  // namespace

EmbeddedServers EmbeddedOf(const std::shared_ptr<void>& owner) {
  if (!owner) return {};
  // The cast is not checked at run time: pass only an owner that came from AddGameServices. A null
  // owner is fine and gives two null pointers.
  const auto owned = std::static_pointer_cast<Owned>(owner);
  return {owned->hub, owned->backend};
}

// Stricter than a number parser: no sign, no space and no port 0, as this is an address to connect
// to. Use the outputs only on true; "host:99999" returns false with both already written.
bool ParseHostPort(const std::string& text, std::string& host, int& port) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  host = text.substr(0, colon);
  const std::string digits = text.substr(colon + 1);
  // Five digits at most keep atoi from overflowing; what is left, up to 99999, is caught by the
  // range test below.
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  port = std::atoi(digits.c_str());
  return port > 0 && port <= 65535;
}

std::shared_ptr<void> AddGameServices(engine::App& app, const ServiceOptions& o) {
  auto owned = std::make_shared<Owned>();
  const std::filesystem::path assets(o.assetsFolder);
  platform::LocalIssuerConfig issuer;
  // Defaults for the local sign-in; a subject or display name in the sign-in file replaces them
  // further down.
  issuer.subject = "desktop:" + LocalUser();
  issuer.displayName = LocalUser();
  issuer.codeLifetimeSeconds = o.signInCodeLifetimeSeconds;

  // The sandbox store signs with the key the embedded backend made, or, for a running backend,
  // the one the environment holds (the backend's config holds the matching public key).
  std::string storeKey;
  if (const char* k = std::getenv("VANTRELL_STORE_SECRET_KEY"); k && *k) storeKey = k;

  // ---- backend ----
  std::unique_ptr<platform::BackendTransport> transport;
  if (!o.backend.empty()) {
    std::string host;
    int port = 0;
    ParseHostPort(o.backend, host, port);
    transport = std::make_unique<platform::HttpBackendTransport>(host, port);
    app.log.Info("client: backend at " + o.backend);
  } else {
    try {
      auto embedded = server::backend::EmbeddedBackend::Open(
          (assets / "backend" / "title.json").string(),
          app.config().dataFolder.empty() ? engine::DefaultDataFolder() : app.config().dataFolder);
      // Reached only when Open did not throw, so a backend that failed is reported as absent by
      // EmbeddedOf, and the bots do not try to use it.
      owned->backend = embedded.service;
      auto service = embedded.service;
      // The lambda holds its own reference to the service, so the transport can call it for as
      // long as the transport exists.
      transport = std::make_unique<platform::InProcessBackendTransport>(
          [service](const pb::BackendCall& call) { return service->Handle(call); });
      // Overrides a key from the environment: the embedded backend accepts purchases signed with
      // its own.
      storeKey = embedded.storeSecretKey;
      if (o.localSignIn) {
        issuer.enabled = true;
        issuer.secret = embedded.signInSecret;
      }
      app.log.Info("client: embedded backend");
    } catch (const std::exception& e) {
      app.log.Error(std::string("client: the embedded backend cannot start: ") + e.what());
      // The client still gets a transport, so BackendClient is always added and calls fail with a
      // reply instead of meeting a null.
      transport = std::make_unique<NoBackend>();
    }
  }
  app.AddService<platform::BackendClient>(app, std::move(transport));

  // ---- sign-in ----
  if (!o.signInConfig.empty()) {
    std::ifstream in(o.signInConfig);
    std::stringstream text;
    text << in.rdbuf();
    // A file that is missing, broken or without a text "secret" ends in the same error branch;
    // nothing here throws for it. The subject and display name are optional.
    const auto j = nlohmann::json::parse(text.str(), nullptr, false);
    if (j.is_object() && j.contains("secret") && j["secret"].is_string()) {
      issuer.enabled = true;
      issuer.secret = j["secret"].get<std::string>();
      if (j.contains("subject") && j["subject"].is_string()) issuer.subject = j["subject"].get<std::string>();
      if (j.contains("displayName") && j["displayName"].is_string())
        issuer.displayName = j["displayName"].get<std::string>();
    } else {
      app.log.Error("client: " + o.signInConfig + " holds no sign-in \"secret\"; sign-in stays off");
    }
  }
  app.AddService<platform::DesktopSignIn>(app, issuer);

  // ---- room service ----
  std::unique_ptr<protocol::rooms::ClientLink> link;
  if (!o.rooms.empty()) {
    std::string host;
    int port = 0;
    ParseHostPort(o.rooms, host, port);
    link = std::make_unique<platform::EnetClientLink>(host, static_cast<uint16_t>(port));
    app.log.Info("client: room service at " + o.rooms);
  } else {
    auto config = server::rooms::LoadServerConfig((assets / "rooms" / "server.json").string());
    if (!config) app.log.Error("client: room service config: " + config.error + "; using the defaults");
    // A config that failed to load is not used in part: the room service starts from plain
    // defaults.
    server::rooms::ServerConfig c = config ? config.config : server::rooms::ServerConfig{};
    owned->hub = std::make_shared<server::rooms::LoopbackHub>(c);
    // Added ahead of the RoomClient below, in line with the rule that the hub ticks before the
    // client reads its link.
    app.AddService<EmbeddedRooms>(app, owned->hub);
    // The player is just one link on the hub; bots in this process ask the same hub for more.
    link = owned->hub->CreateLink();
    app.log.Info("client: embedded room service");
  }
  // Must follow the backend step, which may still change storeKey.
  AddDesktopServices(app, assets, storeKey);

  platform::RoomAppSettings settings;
  settings.preferredRegion = o.region;
  app.AddService<platform::RoomClient>(app, std::move(link), settings);
  return owned;
}
