#pragma once
// The round controller of one map scene: keeps the team lists and the round clock, follows the
// room properties through the status machine, and on the room master takes every round and match
// decision, always by writing room properties. Every client (the master included) reacts to the
// resulting change reports in the same way. Sits on the match object beside the HUD, chat,
// scoreboard, buy menu, options, language reader and an audio source; its network view has the
// fixed number 100 on every client.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "match/ActionReport.hpp"
#include "match/CashRules.hpp"
#include "match/Wire.hpp"
#include "match/modes/GameMode.hpp"
#include "platform/rooms/RoomCallbacks.hpp"

namespace engine {
class Camera;
class Transform;
class AudioSource;
struct AudioClip;
}  // namespace engine
namespace platform {
class RoomClient;
class NetworkView;
}  // namespace platform

class RoomUI;
class MultiplayerChat;
class Scoreboard;
class BuyMenu;
class OptionsSettings;
class xmlReader;
class FPSMouseLook;
class PlayerNetwork;

class RoomController : public engine::Component, public platform::RoomCallbacks {
 public:
  using ActionReport = ::ActionReport;
  using Clip = std::shared_ptr<const engine::AudioClip>;

  // ---- set in the scene ----
  std::string playerPrefab;  // template of the player object created at spawn
  engine::Ref<engine::Camera> welcomeCamera;
  Clip buySound, cashRegisterSound, ctWin, tWin, headShot, killingSpree, DoubleKill, Hattrick, Unstoppable, MonsterKill,
      MegaKill, UltraKill, GodLike, KillNormalDie, bombDisarm, Diffuse, DiffuseTake;
  // Filled by the map set-up from the scene's reference points.
  std::vector<engine::Transform*> teamASpawnPoints, teamBSpawnPoints;
  std::vector<engine::Transform*> teamANormalPoints, teamBNormalPoints;

  // ---- working state ----
  std::vector<platform::RoomPlayerPtr> teamAPlayers, teamBPlayers;
  std::string spectatorNames;
  std::vector<std::string> FollowCam;
  bool showScoreBoard = false, eneteredGrenadeSpot = false, leavingRoom = false, showBuyMenu = false,
       showOptions = false;
  bool StartFollow = false, FollowCamera = false;
  bool C4Tag = false, DiffuseTag = false, DiffuseCreateUI = false, C4XTag = false;
  bool SwitchTeam = false, CashOn = false;
  engine::Ref<PlayerNetwork> ourPlayer;
  std::vector<engine::Ref<PlayerNetwork>> otherPlayers;
  engine::Transform* welcomeCameraTransform = nullptr;
  engine::Vector3 defaultCamPos;
  engine::Quaternion defaultCamRot;
  float distance = 5;
  float redScreenFade = 0, hitTopFade = 0, hitBottomFade = 0, hitLeftFade = 0, hitRightFade = 0;
  bool doingHitDetector = false;
  float updateInterval = 1;
  float accum = 0;
  int frames = 0;
  float timeleft = 0;
  float roundDuration = 0;
  float referenceTime = 0;
  std::string C4WHO;
  int howPlayer = 0;
  float currentRoundTime = 0;
  float seconds = 0, minutes = 0;
  std::string languagesPrefsName = "SelectedLanguages";
  std::string playerNameJoinPrefsName = "JoinPlayerName";
  std::string roundTimeString = "00:00";
  int teamAScore = 0, teamANormalScore = 0, teamBNormalScore = 0, teamBScore = 0;
  wire::Team ourTeam = wire::Team::None;
  wire::Team meTeam = wire::Team::None;
  std::string currentGameMode;
  int currentRespawnTime = -1;
  wire::RoundStatus currentGameStatus = wire::RoundStatus::Playing, previousGameStatus = wire::RoundStatus::Playing;
  int currentKillLimit = -1;
  platform::RoomPlayerPtr winningPlayer;
  int currentHP = 0;
  std::string scoreToAddTmp = "+ 100";
  std::string KilledAddTmp;
  engine::Color currentAddingCashColor, currentKilledColor, currentKilledOutColor, currentTotalCashColor;
  bool doneSetup = false;
  int waitBeforeRespawn = 6;
  engine::Color addingColor{0, 1, 0, 0.75f};
  engine::Color substractingColor{1, 0.71f, 0.109f, 0.75f};
  engine::Color KillingSpreeColor{0.28235295f, 0.28235295f, 0.28235295f, 1};
  engine::Color HeadShotOut{0.76862746f, 0, 0, 1};
  engine::Color addingColorFadeTo{0, 0, 0, 0}, addingColorKillTo{0, 0, 0, 0};
  bool addingKillCash = false;
  std::vector<ActionReport> actionReports, actionWeaponsReports;
  long long killFeedCount = 0;  // kill feed lines received in this scene (the list above keeps the latest)
  MultiplayerChat* mc = nullptr;
  OptionsSettings* os = nullptr;
  FPSMouseLook* cameraMouseLook = nullptr;
  Scoreboard* sb = nullptr;
  BuyMenu* bm = nullptr;
  MultiplayerChat* mtp = nullptr;
  RoomUI* ru = nullptr;
  engine::AudioSource* audioSource = nullptr;
  xmlReader* xml = nullptr;
  engine::Ref<engine::AudioSource> MolvekX;  // announcer channel, set in the scene
  int timeToPurchase = 0, timeToShield = 0;
  int SoundBas = 0;
  std::string startMoneyPrefsName = "StartMoney";

  // The rules of the room's mode ("GameMode"); a stand-in that decides nothing until it is read.
  const modes::GameMode& mode() const { return modes::Find(currentGameMode); }

  // ---- called by other components ----
  void ShowScoreboard();
  void OpenBuyMenu();
  void RefreshPlayerList();
  void GetTeamScores();
  // Room master: starts the next phase with `status`; `winner` names the "FFA" winner (or none).
  void ResetGameStatus(wire::RoundStatus status, const platform::RoomPlayerPtr& winner);

  // Spawning, respawn and team choice (RoomControllerSpawn.cpp).
  // A team choice (team >= 0, wasSwitched true) or the local player's death (team = -killer's
  // player number, wasSwitched false). ResetOn is false at every call.
  void PrepareRespawn(int team, bool wasSwitched, bool ResetOn);
  // Puts the local player in at a spawn point of `team` (A or B); any other team shows the
  // welcome camera instead.
  void SpawnPlayer(wire::Team team);
  // Tells the room the local player's team choice (an action report line on every client).
  void JoinedTeam(wire::Team team);

  // Reports and cash (RoomControllerCash.cpp).
  void PostActivityRemote(std::string leftText, std::string middleText, std::string rightText, int leftColorRef,
                          int rightColorRef);
  void PostActivityRemoteWeapons(std::string leftText, std::string middleText, std::string rightText, int leftColorRef,
                                 int rightColorRef);
  // The kill feed line of a kill the local player scored, to every client (texts: KillReport).
  void ReportKill(const std::string& killedName, const std::string& weaponName, wire::Team killedTeam);
  // A kill's reward on the killer's client (body part 0 head, 1 torso, 2 limbs), or with -1 the
  // winner's bonus; below -1 nothing.
  void AddKillCash(int bodyPart);
  // Pays for the buy menu's selection in section `type` (1 primary ... 5 flashbang).
  void SubstractCash(int type);
  // SubstractCash once the price is known: a price below 0 (no such section) changes no cash.
  void Charge(int price);
  // The plain cash amount; it is held masked (GameSettings::Obfuscate).
  int GetCash() const;
  void SetCash(int plain);

  // The hit-direction indicator of the own screen: 1 top, 2 bottom, 3 left, 4 right, other all four.
  void DoHitDetector(int direction);
  static constexpr const char* kHitDetectorTask = "DoHitDetector";

  // The colour of a report colour number.
  static engine::Color ReportColor(int ref);

  // ---- engine and room-service hooks ----
  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnRoomPropertiesChanged(const platform::Table& changed) override;
  void OnPlayerPropertiesChanged(const platform::RoomPlayer& player, const platform::Table& changed) override;
  void OnPlayerConnected(const platform::RoomPlayer& player) override;
  void OnPlayerDisconnected(const platform::RoomPlayer& player) override;
  void OnLeftRoom() override;

  // Task names.
  static constexpr const char* kSetupTask = "Setup";
  static constexpr const char* kRestartTask = "Restart";
  static constexpr const char* kResetKillsDeathsTask = "ResetKillsDeaths";
  static constexpr const char* kRespawnTask = "PrepareRespawnCoroutine";
  static constexpr const char* kPurchaseTask = "PurchaseTimer";
  static constexpr const char* kShieldTask = "ShieldTimer";
  static constexpr const char* kCashFadeTask = "CashFade";
  static constexpr const char* kWinnerBonusTask = "WinnerBonus";
  static constexpr const char* kMatchEndCashInvoke = "MatchEndCash";
  static constexpr const char* kApplyWeaponsInvoke = "ApplySelectedWeapons";
  static constexpr const char* kPingInvoke = "UpdatePing";

  // Seconds of the "NORMAL" round-end wait before the next round, and the other fixed times.
  static constexpr float kRoundEndWait = 4.75f;
  static constexpr float kPingPeriod = 3.5f;
  static constexpr float kPausePeriod = 5;
  // No elimination during the first seconds of the first round (233 on the clock of a 240-second round).
  static constexpr float kFirstRoundGrace = 7;
  static constexpr float kKillLimitGrace = 15;  // no kill-limit win in a match's first seconds
  // How long past the round-end wait a new master waits for the former master's next-round write.
  static constexpr float kRoundEndTakeOver = 0.5f;
  // Spawning: the purchase window and the spawn-protection display count down from these (whole
  // seconds); the buy menu takes the spawned player's weapons this long after the spawn.
  static constexpr int kPurchaseSeconds = 11;
  static constexpr int kShieldSeconds = 6;
  static constexpr float kApplyWeaponsDelay = 0.035f;
  // The cash display fades by this factor a second, until the total's colour is this close to the HUD's.
  static constexpr float kCashFadeRate = 0.5f;
  static constexpr float kCashFadeDone = 0.01f;

 private:
  engine::Task Setup();
  engine::Task Restart(wire::RoundStatus Who, float delay);
  engine::Task ResetKillsDeaths();
  engine::Task FadeHitDetector();

  platform::RoomClient* Client() const;
  bool IsMaster() const;
  // The room-service clock.
  double Clock() const;
  const platform::Table* RoomTable() const;
  void WriteRoom(const platform::Table& changes);
  void WriteLocalPlayer(const platform::Table& changes);
  int ReadRoomInt(const char* key, int fallback) const;

  void DrawCarrier();
  int TeamCount() const { return static_cast<int>(teamAPlayers.size() + teamBPlayers.size()); }
  void StartRoundEnd(wire::RoundStatus outcome, float delay);
  void EliminationCheck();
  void Respawn();
  void AddReport(std::vector<ActionReport>& list, int limit, bool& flag, std::string left, std::string middle,
                 std::string right, int leftRef, int rightRef);
  void AgeReports(std::vector<ActionReport>& list, bool& flag, float dt);
  void PutWelcomeCameraBack();
  std::string Label(int n) const;
  static bool IsDead(const platform::RoomPlayer& p);
  std::string LocalName() const;
  wire::Team LocalTeam() const;

  // Spawning.
  engine::Task PrepareRespawnCoroutine();
  engine::Task PurchaseTimer();
  engine::Task ShieldTimer();
  engine::Transform* ChooseSpawnPoint(wire::Team team);
  void ClearRoundBombState();
  // `otherPlayers` without the objects that no longer exist.
  void PruneOtherPlayers();
  void PointDeathCamera(int killer);
  void DestroyOurPlayer();
  void UpdateFollowCamera();

  // Cash: held masked; these take and give plain amounts.
  void AddCash(int plain);
  void StartCashFade();
  engine::Task CashFade();
  engine::Task WinnerBonus();
  void StartWinnerBonus();
  void CheckMatchEndCash();
  void CheckRoundWinBonus();
  const Clip& AnnouncerClip(CashRules::Announcer clip) const;
  void PlayCashRegister();

  // Hooks of the player layer; they do nothing until it exists.
  void AnnounceRoundWinner(wire::RoundStatus who);
  void ReadMovementFlags();
  void UpdatePing();

  platform::NetworkView* view_ = nullptr;
  int totalCash = 0;  // masked: read and written through GetCash / SetCash only
  // "ReferenceTime" of the decided round whose next round this client (as new master) has started.
  float takenOverRoundEnd_ = -1;
};
