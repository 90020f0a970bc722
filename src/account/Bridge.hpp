#pragma once
// The account session of the process (one per App, Bridge::Get()): the sign-in wrapper and the one
// login object, the weapon-skin assets, the catalog and the server time received at start-up, and
// the title-data switches. Also the small operations that push the equipped skins to the room
// service and the kill score to the backend's statistics.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/backend/BackendTypes.hpp"

namespace engine {
class App;
}
namespace platform {
class BackendClient;
}

namespace Quorvel {

class Authentication;
class PlayServices;
struct SOCWeapon;

class Bridge {
 public:
  explicit Bridge(engine::App& app);
  ~Bridge();

  // The current App's session.
  static Bridge& Get();
  // The current App's backend client, or null when it has none.
  static platform::BackendClient* Backend();

  std::vector<std::shared_ptr<SOCWeapon>> SOCWeapons;
  std::unique_ptr<PlayServices> gameServices;  // made before `authentication`, which uses it
  std::unique_ptr<Authentication> authentication;
  std::optional<std::int64_t> serverTimestamp;  // ticks of 100 ns since 0001-01-01 UTC, as fetched
  double serverTimeFetchedAt = 0;               // the App's real seconds when it was fetched
  std::vector<protocol::backend::CatalogItem> catalogItems;
  bool fullbanner = false;
  double hour = 6.0;

  // The backend title this client logs in to (configuration).
  std::string titleId = "VANTRELL";

  // Stores a fetched server time and when it came.
  void SetServerTime(std::int64_t ticks);
  // The server time now: the fetched time plus the real time since, so that a countdown made later
  // (the menu coming back from a match) counts from now and not from the fetch. Empty when unknown.
  std::optional<std::int64_t> ServerNow() const;

  static constexpr const char* kCatalogVersion = "1.0";
  static constexpr const char* kCurrency = "VC";

  // The four equipped-skin indices ("aug", "ak47", "famas", "m4a1", 0 when none) as the local
  // player's properties.
  static void UpdateProperties();
  static std::vector<protocol::backend::StatisticUpdate> GetStatistics();
  // Posts the stored "#score_" to "HighScore" and "Montly"; keeps it when the post fails.
  static void PostLeaderboard();
  // Applies the catalog to the weapon-skin assets (the shop layer fills it).
  static void UpdateSOCWeapon();
};

}  // namespace Quorvel
