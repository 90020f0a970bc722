// The round machine: start-up, team lists, the clock and the status machine, the master's
// decisions and repairs, the room-service events. Spawning and cash live in their own files.
#include "match/RoomController.hpp"

#include <algorithm>

#include "ads/ReklamScript.hpp"
#include "combat/BuyMenu.hpp"
#include "combat/FPSController.hpp"
#include "combat/FPSMouseLook.hpp"
#include "engine/App.hpp"
#include "engine/Camera.hpp"
#include "engine/audio/AudioSource.hpp"
#include "hud/MultiplayerChat.hpp"
#include "hud/OptionsSettings.hpp"
#include "hud/RoomUI.hpp"
#include "hud/Scoreboard.hpp"
#include "launcher/xmlReader.hpp"
#include "match/GameSettings.hpp"
#include "match/RoundClock.hpp"
#include "match/Wire.hpp"
#include "platform/rooms/NetworkView.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "player/PlayerNetwork.hpp"

using platform::Table;
using platform::ToValue;
using wire::RoundStatus;
using wire::Team;

// ---------------------------------------------------------------------------------------------
// Room-service access

platform::RoomClient* RoomController::Client() const { return app().GetService<platform::RoomClient>(); }

bool RoomController::IsMaster() const {
  auto* c = Client();
  return c && c->isMasterClient();
}

double RoomController::Clock() const {
  auto* c = Client();
  return c ? c->time() : 0.0;
}

const Table* RoomController::RoomTable() const {
  auto* c = Client();
  return c && c->currentRoom() ? &c->currentRoom()->customProperties() : nullptr;
}

void RoomController::WriteRoom(const Table& changes) {
  if (auto* c = Client()) c->SetRoomProperties(changes);
}

void RoomController::WriteLocalPlayer(const Table& changes) {
  if (auto* c = Client()) c->SetLocalPlayerProperties(changes);
}

int RoomController::ReadRoomInt(const char* key, int fallback) const {
  const Table* t = RoomTable();
  return t ? wire::ReadInt(*t, key, fallback) : fallback;
}

bool RoomController::IsDead(const platform::RoomPlayer& p) {
  auto hp = p.Get<int32_t>(wire::player::PlayerHP);
  return !hp || *hp < 1;
}

std::string RoomController::Label(int n) const { return xml ? xml->Label(n) : std::string(); }

std::string RoomController::LocalName() const {
  auto* c = Client();
  return c ? c->localPlayer().nickname() : std::string();
}

wire::Team RoomController::LocalTeam() const {
  auto* c = Client();
  return c ? wire::TeamOf(c->localPlayer()) : Team::None;
}

// ---------------------------------------------------------------------------------------------
// Start-up

void RoomController::Awake() {
  view_ = GetComponent<platform::NetworkView>();
  if (view_) {
    view_->AddRpc(wire::rpc::PostActivityRemote.name, *this, &RoomController::PostActivityRemote);
    view_->AddRpc(wire::rpc::PostActivityRemoteWeapons.name, *this, &RoomController::PostActivityRemoteWeapons);
  }
}

void RoomController::Start() { StartTask(kSetupTask, Setup()); }

engine::Task RoomController::Setup() {
  GameSettings& gs = GameSettings::Get();
  platform::RoomClient* client = Client();

  // 1. Take the match over from the lobby, which held the room's messages during the load.
  if (client) client->SetMessageQueueRunning(true);
  if (view_) view_->SetViewId(wire::kRoomControllerView);
  gs.rc = engine::Ref<RoomController>(this);
  gs.menuOpened = true;
  leavingRoom = eneteredGrenadeSpot = showBuyMenu = showOptions = false;
  showScoreBoard = true;  // the team choice is made on the scoreboard
  SetCash(app().prefs.GetInt(startMoneyPrefsName));
  redScreenFade = hitTopFade = hitBottomFade = hitLeftFade = hitRightFade = 0;
  doingHitDetector = false;
  timeToPurchase = timeToShield = SoundBas = 0;
  DiffuseCreateUI = C4XTag = StartFollow = FollowCamera = C4Tag = DiffuseTag = false;
  currentAddingCashColor = addingColorFadeTo;
  currentKilledColor = addingColorKillTo;
  currentTotalCashColor = gs.HUDColor;
  mc = GetComponent<MultiplayerChat>();
  os = GetComponent<OptionsSettings>();
  sb = GetComponent<Scoreboard>();
  bm = GetComponent<BuyMenu>();
  mtp = mc;
  ru = GetComponent<RoomUI>();
  audioSource = GetComponent<engine::AudioSource>();
  xml = GetComponent<xmlReader>();
  if (xml) xml->currentLanguage = app().prefs.GetInt(languagesPrefsName);
  if (welcomeCamera) {
    cameraMouseLook = welcomeCamera->GetComponent<FPSMouseLook>();
    if (cameraMouseLook) cameraMouseLook->AssignTarget(nullptr);
  }
  co_await engine::EndOfFrame();

  // 2. Own table, team lists, the welcome camera's pose.
  WriteLocalPlayer({{wire::player::Kills, ToValue(0)},
                    {wire::player::Deaths, ToValue(0)},
                    {wire::player::Ping, ToValue(client ? client->ping() : 0)},
                    {wire::player::Team, ToValue(Team::None)},
                    {wire::player::PlayerHP, ToValue(-1)}});
  RefreshPlayerList();
  if (welcomeCamera) {
    welcomeCameraTransform = &welcomeCamera->transform();
    defaultCamPos = welcomeCameraTransform->position();
    defaultCamRot = welcomeCameraTransform->rotation();
  }
  timeleft = updateInterval;
  co_await engine::EndOfFrame();

  // 3. The master opens the match; the others take over its state.
  if (IsMaster()) {
    gs.TimeOff = false;
    gs.C4on = false;
    currentGameStatus = RoundStatus::Playing;
    referenceTime = static_cast<float>(Clock());
    DrawCarrier();
    howPlayer = TeamCount();
    WriteRoom({{wire::room::ReferenceTime, ToValue(referenceTime)},
               {wire::room::GameStatus, ToValue(RoundStatus::Playing)},
               {wire::room::TeamAScore, ToValue(0)},
               {wire::room::TeamBScore, ToValue(0)},
               {wire::room::TeamANormalScore, ToValue(0)},
               {wire::room::TeamBNormalScore, ToValue(0)},
               {wire::room::C4Who, ToValue(C4WHO)},
               {wire::room::HowPlayer, ToValue(howPlayer)}});
  } else if (const Table* room = RoomTable()) {
    referenceTime = platform::GetValue<float>(*room, wire::room::ReferenceTime).value_or(0.0f);
    currentGameStatus = wire::StatusOf(*room);
    C4WHO = platform::GetValue<std::string>(*room, wire::room::C4Who).value_or("");
    gs.C4Who = C4WHO;
    howPlayer = wire::ReadInt(*room, wire::room::HowPlayer, 0);
  }
  co_await engine::EndOfFrame();

  // 4. Mode, duration, scores, limits; the own arrival line; the ping refresh.
  if (const Table* room = RoomTable()) {
    currentGameMode = platform::GetValue<std::string>(*room, wire::room::GameMode).value_or("");
    roundDuration = platform::GetValue<float>(*room, wire::room::RoundDuration).value_or(0.0f);
    GetTeamScores();
    previousGameStatus = currentGameStatus;
    currentKillLimit = wire::ReadInt(*room, wire::room::KillLimit, -1);
    auto winner = platform::GetValue<platform::PlayerRef>(*room, wire::room::WinningPlayer);
    winningPlayer = winner && client ? client->GetPlayer(winner->actor) : nullptr;
  }
  PostActivityRemote("", (client ? client->localPlayer().nickname() : std::string()) + Label(65), "", 0, 0);
  InvokeRepeating(kPingInvoke, kPingPeriod, kPingPeriod, [this] { UpdatePing(); });
  gs.currentGameMode = currentGameMode;
  co_await engine::EndOfFrame();

  // 5. From here on the frame and physics steps run.
  doneSetup = true;
}

void RoomController::UpdatePing() {
  if (auto* c = Client()) WriteLocalPlayer({{wire::player::Ping, ToValue(c->ping())}});
}

// ---------------------------------------------------------------------------------------------
// Team lists and scores

void RoomController::RefreshPlayerList() {
  teamAPlayers.clear();
  teamBPlayers.clear();
  spectatorNames.clear();
  platform::RoomClient* client = Client();
  if (!client) return;
  for (const auto& p : client->players()) {
    const Team team = wire::TeamOf(*p);
    if (team == Team::A) {
      teamAPlayers.push_back(p);
    } else if (team == Team::B) {
      teamBPlayers.push_back(p);
    } else {
      if (!spectatorNames.empty()) spectatorNames += ", ";
      spectatorNames += p->nickname();
    }
  }
  if (!mode().bombRounds()) {
    // SortPlayers: highest "Kills" first; equal counts keep no defined order.
    auto kills = [](const platform::RoomPlayerPtr& p) { return p->Get<int32_t>(wire::player::Kills).value_or(0); };
    auto SortPlayers = [&](const platform::RoomPlayerPtr& a, const platform::RoomPlayerPtr& b) {
      return kills(b) - kills(a) < 0;
    };
    std::stable_sort(teamAPlayers.begin(), teamAPlayers.end(), SortPlayers);
    std::stable_sort(teamBPlayers.begin(), teamBPlayers.end(), SortPlayers);
  }
  if (auto team = client->localPlayer().Get<int32_t>(wire::player::Team)) {
    ourTeam = wire::ToTeam(*team);
    GameSettings::Get().ourTeam = ourTeam;
  }
}

void RoomController::GetTeamScores() {
  teamAScore = ReadRoomInt(wire::room::TeamAScore, 0);
  teamBScore = ReadRoomInt(wire::room::TeamBScore, 0);
  if (mode().bombRounds()) {
    teamANormalScore = ReadRoomInt(wire::room::TeamANormalScore, 0);
    teamBNormalScore = ReadRoomInt(wire::room::TeamBNormalScore, 0);
  }
}

void RoomController::DrawCarrier() {
  std::string name;
  if (!teamBPlayers.empty()) {
    int i = app().random.Range(0, static_cast<int>(teamBPlayers.size()));
    name = teamBPlayers[static_cast<size_t>(i)]->nickname();
  }
  GameSettings::Get().C4Who = name;
  C4WHO = name;
}

// ---------------------------------------------------------------------------------------------
// Frame step

void RoomController::Update() {
  if (!doneSetup) return;
  GameSettings& gs = GameSettings::Get();
  const engine::Input& input = app().input;

  if (!ourPlayer) {
    C4XTag = C4Tag = DiffuseTag = false;
  } else {
    ReadMovementFlags();
  }
  if (input.GetKeyDown(engine::KeyCode::Tab)) ShowScoreboard();
  if (os) os->SetEnabled(showOptions);
  if (sb) sb->SetEnabled(showScoreBoard);
  if (bm) bm->SetEnabled(showBuyMenu);
  if (input.GetKeyDown(gs.playerKeys[GameSettings::kBuyMenuKey])) OpenBuyMenu();
  gs.menuOpened = showScoreBoard || showBuyMenu || (mc && mc->InEntryState()) || showOptions;
  if (!ourPlayer) eneteredGrenadeSpot = false;

  // Frame rate over `updateInterval`; a frame with no time (paused clock) adds no sample.
  const engine::Time& time = app().time;
  if (time.deltaTime > 0) {
    timeleft -= time.deltaTime;
    accum += time.timeScale / time.deltaTime;
    ++frames;
    if (timeleft <= 0) {
      gs.currentFPS = accum / static_cast<float>(frames);
      accum = 0;
      frames = 0;
      timeleft = updateInterval;
    }
  }
  distance = engine::Mathf::Lerp(distance, 5.0f, time.deltaTime * 10.5f);
}

// ---------------------------------------------------------------------------------------------
// Physics step

void RoomController::FixedUpdate() {
  if (!doneSetup) return;
  GameSettings& gs = GameSettings::Get();
  const float dt = app().time.fixedDeltaTime;

  AgeReports(actionReports, gs.updateActionReports, dt);
  AgeReports(actionWeaponsReports, gs.updateWeaponActionReports, dt);

  const modes::GameMode& rules = mode();
  const bool normal = rules.bombRounds();
  const double clock = Clock();

  if (currentGameStatus == RoundStatus::Playing) {
    if (rules.ClockRuns(gs.C4on, gs.TimeOff)) {
      float elapsed = static_cast<float>(clock) - referenceTime;
      currentRoundTime = RoundClock::TimeLeft(roundDuration, elapsed);
      roundTimeString = RoundClock::Text(currentRoundTime, minutes, seconds);
    }
    if (IsMaster()) {
      if (currentRoundTime < 1 && clock > 0 && referenceTime > 0) {
        // Time up. Until the written status comes back this may write the same outcome again.
        GetTeamScores();
        const modes::TimeUp up = rules.OnTimeUp(teamAScore, teamBScore);
        if (up.action == modes::TimeUp::Action::EndMatch) {
          if (up.topPlayerWins) RefreshPlayerList();
          ResetGameStatus(up.status, up.topPlayerWins && !teamAPlayers.empty() ? teamAPlayers.front() : nullptr);
        } else if (up.action == modes::TimeUp::Action::EndRound && !gs.TimeOff) {
          gs.TimeOff = true;
          StartRoundEnd(up.status, 1);
        }
      } else if (normal && gs.WinTeam == gs.teamAName && !gs.TimeOff) {
        gs.TimeOff = true;
        engine::Destroy(engine::GameObject::Find(wire::object::C4n));
        roundTimeString = "00:00";
        StartRoundEnd(RoundStatus::TeamAWon, 3);
      } else if (normal && gs.WinTeam == gs.teamBName && !gs.TimeOff) {
        gs.TimeOff = true;
        roundTimeString = "00:00";
        StartRoundEnd(RoundStatus::TeamBWon, 3);
      } else {
        if (referenceTime < 1) {
          referenceTime = static_cast<float>(clock);
          WriteRoom({{wire::room::ReferenceTime, ToValue(referenceTime)}});
          engine::LogInfo("Reference time missing, setting it again");
        }
        if (normal && !teamBPlayers.empty() && C4WHO.empty()) {
          DrawCarrier();
          WriteRoom({{wire::room::C4Who, ToValue(C4WHO)}});
          engine::LogInfo("C4 Who missing, setting it again");
        }
      }
    }
  }

  // A "NORMAL" round end whose master left (or handed over) during the wait: the task is gone with
  // it, and without the next round's write nobody would spawn again. The new master writes it.
  if (normal && IsMaster() && wire::IsTeamWin(currentGameStatus) && !IsTaskRunning(kRestartTask) &&
      takenOverRoundEnd_ != referenceTime &&
      static_cast<float>(clock) - referenceTime > kRoundEndWait + kRoundEndTakeOver) {
    takenOverRoundEnd_ = referenceTime;
    DrawCarrier();
    WriteRoom({{wire::room::C4Who, ToValue(C4WHO)}, {wire::room::GameStatus, ToValue(RoundStatus::Playing)}});
  }

  if (currentGameStatus != RoundStatus::Playing && !normal) {
    // The post-match pause.
    float elapsed = static_cast<float>(clock) - referenceTime;
    currentRoundTime = RoundClock::TimeLeft(kPausePeriod, elapsed);
    roundTimeString = "00:00";
    if (IsMaster() && currentRoundTime < 1) {
      ResetGameStatus(RoundStatus::Playing, nullptr);
      SoundBas = 0;
    }
  }

  if (normal) {
    UpdateFollowCamera();
    CheckMatchEndCash();
    CheckRoundWinBonus();
  }
}

void RoomController::ResetGameStatus(RoundStatus status, const platform::RoomPlayerPtr& winner) {
  referenceTime = static_cast<float>(Clock());
  howPlayer = TeamCount();
  Table s{{wire::room::ReferenceTime, ToValue(referenceTime)},
          {wire::room::HowPlayer, ToValue(howPlayer)},
          {wire::room::GameStatus, ToValue(status)}};
  if (status == RoundStatus::Playing && !mode().bombRounds()) {
    s[wire::room::TeamAScore] = ToValue(0);
    s[wire::room::TeamBScore] = ToValue(0);
  }
  // Null for none, so that a stale winner never survives into the next match.
  s[wire::room::WinningPlayer] = winner ? ToValue(winner->ref()) : ToValue(nullptr);
  WriteRoom(s);
}

void RoomController::StartRoundEnd(RoundStatus outcome, float delay) {
  StartTask(kRestartTask, Restart(outcome, delay));
}

engine::Task RoomController::Restart(RoundStatus Who, float delay) {
  co_await engine::Seconds(delay);
  Table s;
  scoreToAddTmp = "";
  if (const Table* room = RoomTable()) {
    if (Who == RoundStatus::TeamAWon) wire::PutIncrement(s, *room, wire::room::TeamANormalScore);
    if (Who == RoundStatus::TeamBWon) wire::PutIncrement(s, *room, wire::room::TeamBNormalScore);
  }
  if (!s.empty()) {
    WriteRoom(s);
    AnnounceRoundWinner(Who);
  }
  ResetGameStatus(Who, nullptr);
  co_await engine::Seconds(kRoundEndWait);
  DrawCarrier();
  s[wire::room::C4Who] = ToValue(C4WHO);
  s[wire::room::GameStatus] = ToValue(RoundStatus::Playing);
  WriteRoom(s);
}

// ---------------------------------------------------------------------------------------------
// Room property changes

void RoomController::OnRoomPropertiesChanged(const Table& changed) {
  GameSettings& gs = GameSettings::Get();
  const Table* room = RoomTable();
  if (!room) return;

  // 1. The shared state as it now stands.
  referenceTime = platform::GetValue<float>(*room, wire::room::ReferenceTime).value_or(0.0f);
  currentGameStatus = wire::StatusOf(*room);
  currentGameMode = platform::GetValue<std::string>(*room, wire::room::GameMode).value_or("");
  GetTeamScores();
  const bool normal = mode().bombRounds();

  // 2. The carrier is adopted only when it is published (match start, every round start, the
  // master's repair, the 12-round reset), so a planted bomb's clearing of GameSettings.C4Who holds
  // until the next round's carrier arrives.
  if (!IsMaster() && normal) {
    if (platform::HasKey(changed, wire::room::C4Who)) {
      C4WHO = platform::GetValue<std::string>(*room, wire::room::C4Who).value_or("");
      gs.C4Who = C4WHO;
    }
    howPlayer = wire::ReadInt(*room, wire::room::HowPlayer, howPlayer);
  }

  // 3. Elimination.
  EliminationCheck();

  // 4. Limits and winner.
  if (auto limit = platform::GetValue<int32_t>(*room, wire::room::KillLimit)) currentKillLimit = *limit;
  auto winner = platform::GetValue<platform::PlayerRef>(*room, wire::room::WinningPlayer);
  winningPlayer = winner && Client() ? Client()->GetPlayer(winner->actor) : nullptr;

  const RoundStatus status = currentGameStatus;
  // 5. A decided round or match takes everybody out.
  const bool decided = wire::IsTeamWin(status) || (status == RoundStatus::DrawOrFfaWinner && !normal);
  if (decided) {
    StopTask(kRespawnTask);
    if (status != previousGameStatus) {
      DestroyOurPlayer();
      PutWelcomeCameraBack();
      showScoreBoard = false;
      if (winningPlayer && winningPlayer->isLocal()) StartWinnerBonus();
      previousGameStatus = status;
    }
  }
  // 6. A new "TDM"/"FFA" match. Its start writes no winner, and the last match's must not
  // outlive it whatever the table says.
  if (status == RoundStatus::Playing && previousGameStatus != RoundStatus::Playing && !normal) {
    winningPlayer = nullptr;
    if (IsMaster()) RestartTask(kResetKillsDeathsTask, ResetKillsDeaths());
    Respawn();
  }
  // 7.
  if (status == RoundStatus::TeamAWon || (status == RoundStatus::TeamBWon && normal)) previousGameStatus = status;
  // 8. A new "NORMAL" round; after 12 round wins the match starts over. The master alone writes
  // the reset, so the scores and the carrier are written once.
  // (A status number below "playing" is none of the decided ones.)
  if (status == RoundStatus::Playing && previousGameStatus > RoundStatus::Playing && normal) {
    if (teamANormalScore >= 12 || teamBNormalScore >= 12) {
      if (IsMaster()) {
        DrawCarrier();
        WriteRoom({{wire::room::TeamANormalScore, ToValue(0)},
                   {wire::room::TeamBNormalScore, ToValue(0)},
                   {wire::room::TeamAScore, ToValue(0)},
                   {wire::room::TeamBScore, ToValue(0)},
                   {wire::room::C4Who, ToValue(C4WHO)}});
        RestartTask(kResetKillsDeathsTask, ResetKillsDeaths());
      }
    }
    Respawn();
  }
}

void RoomController::EliminationCheck() {
  GameSettings& gs = GameSettings::Get();
  if (!IsMaster() || !mode().bombRounds()) return;
  if (teamAPlayers.empty() || teamBPlayers.empty() || !gs.WinTeam.empty() || gs.TimeOff) return;
  // Nobody has spawned during the first seconds of the first round: no elimination then.
  if (teamANormalScore == 0 && teamBNormalScore == 0 && currentRoundTime > roundDuration - kFirstRoundGrace) return;

  size_t deadA = 0, deadB = 0;
  for (const auto& p : teamAPlayers) deadA += IsDead(*p) ? 1 : 0;
  for (const auto& p : teamBPlayers) deadB += IsDead(*p) ? 1 : 0;
  const bool allA = deadA == teamAPlayers.size();
  const bool allB = deadB == teamBPlayers.size();
  if (!allA && !allB) return;
  if (allB && !allA && gs.C4on) return;  // a planted bomb keeps the round until it explodes or is defused

  // Both teams out at one check: the round still needs a winner, or no client would ever spawn
  // again. A ticking bomb gives it to team B (it would have exploded), otherwise the defence holds.
  RoundStatus outcome = allA && !allB ? RoundStatus::TeamBWon
                        : !allA       ? RoundStatus::TeamAWon
                        : gs.C4on     ? RoundStatus::TeamBWon
                                      : RoundStatus::TeamAWon;
  if (gs.C4on) {
    engine::Destroy(engine::GameObject::Find(wire::object::C4n));
    gs.C4on = false;
  }
  gs.TimeOff = true;
  roundTimeString = "00:00";
  StartRoundEnd(outcome, 3);
}

void RoomController::Respawn() {
  GameSettings& gs = GameSettings::Get();
  if (mode().bombRounds()) {
    // The new round is undecided on every client, also on one without a team that never spawns:
    // a spectating master would otherwise keep the last round's decision and never end another.
    gs.TimeOff = false;
    gs.WinTeam.clear();
  }
  if (auto* c = Client()) {
    if (auto team = c->localPlayer().Get<int32_t>(wire::player::Team)) {
      ourTeam = wire::ToTeam(*team);
      gs.ourTeam = ourTeam;
    }
  }
  if (wire::InTeam(ourTeam)) SpawnPlayer(ourTeam);
  previousGameStatus = RoundStatus::Playing;
}

engine::Task RoomController::ResetKillsDeaths() {
  while (!Client() || Client()->players().empty()) co_await engine::NextFrame();
  platform::RoomClient* client = Client();
  for (const auto& p : client->players())
    client->SetPlayerProperties(*p, {{wire::player::Kills, ToValue(0)}, {wire::player::Deaths, ToValue(0)}});
}

// ---------------------------------------------------------------------------------------------
// Player events

void RoomController::OnPlayerPropertiesChanged(const platform::RoomPlayer& /*player*/, const Table& /*changed*/) {
  RefreshPlayerList();
  if (auto* c = Client())
    if (auto hp = c->localPlayer().Get<int32_t>(wire::player::PlayerHP)) currentHP = *hp;

  // "FFA": the top killer reaching the kill limit ends the match, though not in its first seconds.
  // A room without a limit (-1) has none to reach.
  if (IsMaster() && mode().EndsAtKillLimit() && currentGameStatus == RoundStatus::Playing && !teamAPlayers.empty() &&
      currentKillLimit > 0 && static_cast<float>(Clock()) - referenceTime > kKillLimitGrace) {
    const auto& top = teamAPlayers.front();
    if (top->Get<int32_t>(wire::player::Kills).value_or(0) >= currentKillLimit)
      ResetGameStatus(RoundStatus::DrawOrFfaWinner, top);
  }
}

void RoomController::OnPlayerConnected(const platform::RoomPlayer& player) {
  PostActivityRemote("", player.nickname() + Label(65), "", 0, 0);
}

void RoomController::OnPlayerDisconnected(const platform::RoomPlayer& player) {
  RefreshPlayerList();
  PostActivityRemote("", player.nickname() + Label(66), "", 0, 0);
}

void RoomController::OnLeftRoom() {
  // Nothing of this match may reach the next room: a decided round's TimeOff would stop the clock
  // and every decision there. The own table is carried into the next room as it stands, so it
  // enters as a spectator out of play, not as a living team member, until its map has started.
  GameSettings::Get().ResetMatchFlags();
  WriteLocalPlayer({{wire::player::Team, ToValue(Team::None)}, {wire::player::PlayerHP, ToValue(-1)}});
  // The menu's banner, hidden while the match ran (the lobby's map set-up). The own body's
  // QVCustomWeapon shows it too, but a player who leaves while spectating has no body.
  Quorvel::ReklamScript::BannerGoster();
  app().scenes.LoadScene(1);
}

// ---------------------------------------------------------------------------------------------
// Windows

void RoomController::ShowScoreboard() {
  showScoreBoard = !showScoreBoard;
  showBuyMenu = false;
  showOptions = false;
  if (showScoreBoard) RefreshPlayerList();
}

void RoomController::OpenBuyMenu() {
  if (ourPlayer && timeToPurchase <= 0) return;
  showBuyMenu = !showBuyMenu;
  showScoreBoard = false;
  showOptions = false;
  if (bm) bm->buySection = BuyMenu::BuySection::Secondary;
}

// ---------------------------------------------------------------------------------------------
// Player layer: the round controller calls these at the right moments; the player layer fills
// them in.

void RoomController::AnnounceRoundWinner(RoundStatus who) {
  if (!ourPlayer) return;
  if (auto* view = ourPlayer->GetComponent<platform::NetworkView>())
    view->RPC(who == RoundStatus::TeamAWon ? wire::rpc::WonCT.name : wire::rpc::WonT.name, platform::RpcTarget::All);
}

void RoomController::ReadMovementFlags() {
  // The movement controller's trigger flags: in a bomb site, at the planted bomb, holding a picked-up bomb.
  PlayerNetwork* own = ourPlayer.get();
  if (!own || own->playerKilled || !own->fpsController) return;
  C4Tag = own->fpsController->C4tg;
  DiffuseTag = own->fpsController->Diffusetg;
  C4XTag = own->fpsController->C4XTG;
}
