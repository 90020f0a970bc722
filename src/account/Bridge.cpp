/*
 * Holds the server clock of the session and pushes locally stored preferences outwards. A fetched
 * server time is saved with the App's real time at that moment, and later reads extrapolate from
 * the pair. The equipped skins go to the room service and the stored kill score to the backend;
 * both pushes do nothing when their service is absent.
 */
#include "account/Bridge.hpp"

#include <algorithm>

#include "account/Authentication.hpp"
#include "account/PlayServices.hpp"
#include "engine/App.hpp"
#include "platform/backend/BackendClient.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "platform/rooms/RoomValues.hpp"

namespace Quorvel {

namespace {
constexpr const char* kScoreKey = "#score_";
constexpr const char* kTempScoreKey = "#temp_Score";
}  // namespace

Bridge::Bridge(engine::App& app)
    : gameServices(std::make_unique<PlayServices>(app)),
      authentication(std::make_unique<Authentication>(gameServices.get())) {}

// Defined here, where PlayServices and Authentication are complete types, as the unique_ptr
// members need to delete them; the header only forward-declares both.
Bridge::~Bridge() = default;

void Bridge::SetServerTime(std::int64_t ticks) {
  serverTimestamp = ticks;
  serverTimeFetchedAt = engine::App::Current().time.realtimeSinceStartup;
}

std::optional<std::int64_t> Bridge::ServerNow() const {
  if (!serverTimestamp) return std::nullopt;
  // Fetched at 10.0 s and read at 12.5 s, the result is the stored ticks plus 25,000,000.
  const double elapsed = engine::App::Current().time.realtimeSinceStartup - serverTimeFetchedAt;
  // A clock never runs back; 1e7 ticks a second.
  return *serverTimestamp + static_cast<std::int64_t>(std::max(0.0, elapsed) * 1e7);
}

Bridge& Bridge::Get() { return engine::App::Current().Global<Bridge>(); }

platform::BackendClient* Bridge::Backend() { return engine::App::Current().GetService<platform::BackendClient>(); }

void Bridge::UpdateProperties() {
  engine::App& app = engine::App::Current();
  auto* rooms = app.GetService<platform::RoomClient>();
  if (!rooms) return;
  platform::Table skins;
  // A skin never chosen is sent as 0, so the table has all four keys every time.
  for (const char* key : {"aug", "ak47", "famas", "m4a1"})
    skins[key] = platform::ToValue(static_cast<int32_t>(app.prefs.GetInt(key, 0)));
  rooms->SetLocalPlayerProperties(skins);
}

std::vector<protocol::backend::StatisticUpdate> Bridge::GetStatistics() {
  const int score = engine::App::Current().prefs.GetInt(kScoreKey, 0);
  return {{"HighScore", score}, {"Montly", score}};
}

void Bridge::PostLeaderboard() {
  engine::App& app = engine::App::Current();
  if (!app.prefs.HasKey(kScoreKey)) return;
  platform::BackendClient* backend = Backend();
  if (!backend) return;
  protocol::backend::UpdatePlayerStatisticsRequest request;
  request.statistics = GetStatistics();
  // Both callbacks hold the App by reference, so it must outlive the request. The keys go only
  // once the backend has answered with success.
  backend->UpdatePlayerStatistics(
      request,
      [&app](const protocol::backend::UpdatePlayerStatisticsResult&) {
        app.prefs.DeleteKey(kTempScoreKey);
        app.prefs.DeleteKey(kScoreKey);
      },
      [&app](const protocol::backend::BackendError& e) { app.log.Error(platform::BackendClient::ErrorReport(e)); });
}

}  // namespace Quorvel
