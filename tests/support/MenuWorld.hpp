#pragma once
// The menu against the real vantrell-backend: a client with the desktop store (signing with a test
// key the backend trusts), the simulated adverts and in-memory notifications, started at the
// launcher and stepped until the menu shows; and lookups into the menu's features.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "account/DailyGift.hpp"
#include "account/IAPHandler.hpp"
#include "account/QVLeaderboard.hpp"
#include "account/QVMenuFeatures.hpp"
#include "account/QVShop.hpp"
#include "account/Report.hpp"
#include "engine/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Text.hpp"
#include "lobby/ConnectMenu.hpp"
#include "platform/ads/DesktopAdService.hpp"
#include "platform/notify/DesktopNotifications.hpp"
#include "platform/store/DesktopStore.hpp"
#include "protocol/backend/StoreReceipt.hpp"
#include "support/GameWorld.hpp"

namespace menutest {

using gametest::Client;

// One store key pair for the test program; the backend gets the public half from its environment.
inline const protocol::backend::StoreKeyPair& StoreKeys() {
  static const protocol::backend::StoreKeyPair keys = [] {
    auto k = protocol::backend::StoreReceipt::GenerateKeyPair();
    ::setenv("VANTRELL_BACKEND_STORE_PUBLIC_KEY", k.publicKey.c_str(), 1);
    return k;
  }();
  return keys;
}

// A suite of menu tests against one real backend, started once for the suite and trusting the
// test store key.
class MenuBackendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StoreKeys();
    backend = new gametest::Backend();
  }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  inline static gametest::Backend* backend = nullptr;
};

struct MenuOptions {
  gametest::ClientOptions client;
  std::filesystem::path pendingFile;  // the store's unconfirmed purchases; empty: in memory
};

// A client with the desktop services; `Start` loads the launcher.
inline std::unique_ptr<Client> MakeMenuClient(int backendPort, MenuOptions o = {}) {
  o.client.backendPort = backendPort;
  auto c = gametest::MakeClient(o.client);
  engine::App& app = *c->app;
  engine::App::Scope scope(app);
  platform::DesktopStoreConfig store;
  store.prices = {{"premium", "$4.99"},   {"coin_500", "$0.99"},  {"coin_1100", "$1.99"},
                  {"coin_2500", "$3.99"}, {"coin_5800", "$7.99"}, {"coin_8500", "$9.99"}};
  store.purchaseDelaySeconds = 0.1;
  store.secretKey = StoreKeys().secretKey;
  store.pendingFile = o.pendingFile;
  app.AddService<platform::DesktopStore>(app, store);
  platform::DesktopAdConfig ads;
  ads.placeholder = false;
  app.AddService<platform::DesktopAdService>(app, ads);
  platform::DesktopNotificationsConfig notify;
  notify.command = "-";
  app.AddService<platform::DesktopNotifications>(app, notify);
  return c;
}

inline bool InMenu(Client& c) {
  engine::App::Scope scope(*c.app);
  return c.app->scenes.activeSceneIndex() == 1 && Quorvel::QVMenuFeatures::Instance() != nullptr;
}

// Loads the launcher and steps until the menu shows.
inline bool StartToMenu(Client& c) {
  {
    engine::App::Scope scope(*c.app);
    c.app->scenes.LoadScene(0);
  }
  if (!gametest::StepUntil(c, [&] { return InMenu(c); })) return false;
  gametest::StepFor({&c}, 0.1);  // the menu's components start
  return true;
}

template <class T>
T* Find(Client& c) {
  engine::App::Scope scope(*c.app);
  return c.app->FindObjectOfType<T>();
}

inline std::string Text(const engine::Ref<engine::ui::Text>& t) { return t ? t->text : "<none>"; }

inline Quorvel::Report* Popup(Client& c) {
  engine::App::Scope scope(*c.app);
  return Quorvel::Report::Instance();
}
inline bool PopupShows(Client& c, const std::string& header) {
  Quorvel::Report* r = Popup(c);
  return r && r->shown() && Text(r->labelHeader) == header;
}
inline void PressPopup(Client& c) {
  engine::App::Scope scope(*c.app);
  Quorvel::Report::Instance()->OnPressedOkay();
}

inline std::string Coins(Client& c) {
  engine::App::Scope scope(*c.app);
  return Text(Quorvel::QVMenuFeatures::Instance()->labelCoin);
}

}  // namespace menutest
