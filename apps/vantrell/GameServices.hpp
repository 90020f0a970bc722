#pragma once
// The client's online services on an App: the backend (a running one over HTTP, or the embedded
// one in this process with its data in the data folder), the room service (a running one over
// ENet, or an in-process one), and the desktop sign-in (its local issuer only when configured).
#include <memory>
#include <string>

namespace engine {
class App;
}
namespace server::rooms {
class LoopbackHub;
}
namespace server::backend {
class BackendService;
}

struct ServiceOptions {
  std::string backend;       // HOST:PORT of a running vantrell-backend; empty: embedded
  std::string rooms;         // HOST:PORT of a running vantrell-rooms; empty: embedded
  std::string signInConfig;  // JSON file of the local sign-in issuer (for a running backend)
  std::string assetsFolder;
  bool localSignIn = false;  // the embedded backend's issuer (from the client settings)
  long long signInCodeLifetimeSeconds = 300;
  std::string region;
};

// Splits "HOST:PORT"; false for anything else.
bool ParseHostPort(const std::string& text, std::string& host, int& port);

// Adds the services; what cannot start is logged and replaced by a stand-in that fails every call,
// so that the game shows its error popup instead of stopping. Returns an owner of what must outlive
// the App's services (the embedded servers).
std::shared_ptr<void> AddGameServices(engine::App& app, const ServiceOptions& options);

// The embedded servers an owner from AddGameServices holds; null for a service that runs elsewhere.
// Bot clients in the same process reach the same servers through them.
struct EmbeddedServers {
  std::shared_ptr<server::rooms::LoopbackHub> hub;
  std::shared_ptr<server::backend::BackendService> backend;
};
EmbeddedServers EmbeddedOf(const std::shared_ptr<void>& owner);
