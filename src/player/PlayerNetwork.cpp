/*
 * Runs one player object on a client, as the own copy or as a remote one; isMine picks the path in
 * Start and Update. The own copy writes its state to the stream, and a remote copy stores it,
 * buffers timed positions and shows them a little behind the room clock. Single events such as
 * shots, reloads and bomb calls travel as RPCs: a sender method names the call, and the handler
 * that Awake registered under that name runs on the receivers. Awake must come before Start, which
 * reads view_.
 */
#include "player/PlayerNetwork.hpp"

#include <algorithm>
#include <cmath>

#include "combat/FPSController.hpp"
#include "combat/FPSMouseLook.hpp"
#include "combat/FPSWeapon.hpp"
#include "combat/PlayerWeapons.hpp"
#include "combat/SoldierAnimation.hpp"
#include "engine/App.hpp"
#include "engine/Camera.hpp"
#include "engine/Log.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/ui/Text.hpp"
#include "match/GameSettings.hpp"
#include "match/RoomController.hpp"
#include "match/Wire.hpp"
#include "match/modes/GameMode.hpp"
#include "platform/rooms/NetworkView.hpp"
#include "platform/rooms/RoomClient.hpp"
#include "player/HitBox.hpp"

using engine::Vector3;
using platform::RpcTarget;

namespace {

constexpr const char* kBombBoxTag = "C4Box";  // the dropped box and its pick-up volume

void SetActive(engine::GameObject* o, bool on) {
  if (o) o->SetActive(on);
}
void Enable(engine::Component* c, bool on) {
  if (c) c->SetEnabled(on);
}
void SetTag(engine::GameObject* o, const char* tag) {
  if (o) o->SetTag(tag);
}
bool IsFinite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Access

platform::RoomClient* PlayerNetwork::Client() const { return app().GetService<platform::RoomClient>(); }

RoomController* PlayerNetwork::Rc() const { return GameSettings::Get().rc.get(); }

// A player object without a network view is an offline one: it is its own.
bool PlayerNetwork::isMine() const { return !view_ || view_->isMine(); }

bool PlayerNetwork::IsLocalPlayer(int actor) const {
  platform::RoomClient* c = Client();
  return c && c->localPlayer().actorNumber() == actor;
}

// ---------------------------------------------------------------------------------------------
// Set-up

void PlayerNetwork::Awake() {
  view_ = GetComponent<platform::NetworkView>();
  // Without a view nothing is registered; isMine then holds, and the sender methods below send
  // nothing.
  if (!view_) return;
  view_->Observe(*this);
  view_->AddRpc(wire::rpc::FireRemoteRPC.name, *this, &PlayerNetwork::FireRemoteRPC);
  view_->AddRpc(wire::rpc::FireRemoteRPCC4Fire.name, *this, &PlayerNetwork::FireRemoteRPCC4Fire);
  view_->AddRpc(wire::rpc::FireRemoteRPCC4Idle.name, *this, &PlayerNetwork::FireRemoteRPCC4Idle);
  view_->AddRpc(wire::rpc::DoReloadRemote.name, *this, &PlayerNetwork::DoReloadRemote);
  view_->AddRpc(wire::rpc::DamageRemote.name, *this, &PlayerNetwork::DamageRemote);
  view_->AddRpc(wire::rpc::KillPlayer.name, *this, &PlayerNetwork::KillPlayer);
  view_->AddRpc(wire::rpc::DiffuseC4Now.name, *this, &PlayerNetwork::DiffuseC4Now);
  view_->AddRpc(wire::rpc::WonCT.name, *this, &PlayerNetwork::WonCT);
  view_->AddRpc(wire::rpc::WonT.name, *this, &PlayerNetwork::WonT);
  view_->AddRpc(wire::rpc::BoxC4Fire.name, *this, &PlayerNetwork::BoxC4Fire);
}

void PlayerNetwork::Start() {
  GameSettings& gs = GameSettings::Get();
  const bool mine = isMine();
  platform::RoomPlayerPtr owner = view_ ? view_->owner() : nullptr;

  // 1. Partners.
  if (view_) view_->SetSynchronization(platform::ViewSynchronization::Unreliable);
  localMouseLook = GetComponent<FPSMouseLook>();
  fpsController = GetComponent<FPSController>();
  if (fpsController) fpsController->pn = this;
  if (playerWeapons) {
    playerWeapons->playerNetwork = this;
    playerWeapons->soldierAnimation = soldierAnimation;
    playerWeapons->fpsController = fpsController;
    playerWeapons->QuickSetup(mine);
  }

  // 2. Identity.
  if (owner) {
    // The name has to be set before the later steps: step 7 compares MeName with C4Who, and step 8
    // puts the object's name on the tag.
    gameObject().SetName(owner->nickname());
    MeName = owner->nickname();
  }
  thisT = &transform();  // playerKilled false and KillSay 1 are the construction values: a new life is a new object
  gameObject().SetLayer(engine::Physics::kIgnoreRaycastLayer);

  if (mine) {
    // 3. The own copy sees its arms and weapons, never its body or its name.
    SetActive(firstPersonView, true);
    Enable(rs, true);
    Enable(fbes, true);
    SetActive(thirdPersonView, false);
    cameraMouseLook = weaponCamera ? weaponCamera->gameObject().GetComponent<FPSMouseLook>() : nullptr;
    if (nameLabelTransform) nameLabelTransform->gameObject().SetActive(false);
  } else {
    // 4. A remote copy shows the streamed body; its hit areas wait for the spawn shield.
    Enable(localMouseLook, false);
    Enable(fpsController, false);
    Enable(playerWeapons, false);
    Enable(rs, false);
    Enable(fbes, false);
    SetActive(firstPersonView, false);
    SetActive(thirdPersonView, true);
    if (soldierAnimation) {
      soldierAnimation->playerNetwork = this;
      soldierAnimation->playerWeapons = playerWeapons;
      soldierAnimation->Setup();
    }
    for (auto* list : {&headHitBoxes, &torsoHitBoxes, &limbsHitBoxes})
      for (engine::Collider* c : *list) Enable(c, false);
    if (RoomController* rc = Rc()) rc->otherPlayers.emplace_back(this);
    RestartTask(kShieldTask, ShieldOnNow());
  }

  // 5. Any new player object holds movement in a bomb round for a while.
  gs.MoveOn = false;
  // MoveOn is one flag for the whole client, so a remote player's spawn holds it down as well.
  RestartTask(kMoveOnTask, MoveON());

  // 6. Health lives in the owner's table; the master fills it.
  platform::RoomClient* client = Client();
  // Only the master writes here, so the value is not set again by every client that creates this
  // copy.
  if (client && client->isMasterClient() && owner)
    client->SetPlayerProperties(*owner, {{wire::player::PlayerHP, platform::ToValue(kFullHealth)}});

  // 7. Team looks.
  // An offline object (no owner) keeps what it was given.
  if (owner) {
    playerTeam = wire::TeamOf(*owner);
    playerID = owner->actorNumber();
  }
  if (playerTeam == wire::Team::B) {
    TeamName = "T";
    SetActive(Counter, false);
    SetActive(CounterBox, false);
    SetActive(Teror, true);
    // Team B shows the box only in a mode with bomb rounds and only on the player whose name is in
    // C4Who; UpdateTeamLooks repeats the choice every frame with more conditions.
    SetActive(C4Box, modes::Find(gs.currentGameMode).bombRounds() && MeName == gs.C4Who);
  } else if (playerTeam == wire::Team::A) {
    TeamName = "CT";
    SetActive(Teror, false);
    SetActive(Counter, true);
    SetActive(CounterBox, true);
    SetActive(C4Box, false);
  } else {
    return;
  }

  // 8. The name tag of a remote copy in its team's colour.
  if (!mine) {
    const engine::Color colour = playerTeam == wire::Team::A ? gs.teamAColor : gs.teamBColor;
    if (nameLabel) {
      nameLabel->text = gameObject().name();
      nameLabel->color = colour;
    }
    if (nameLabelShadow) nameLabelShadow->text = gameObject().name();
  }
}

// Turns the hit areas of a remote copy on after kShieldSeconds; until then their colliders are off
// and a shot finds none of them. Each area becomes a trigger that knows this player and its body
// part, which HitBox needs to report damage.
engine::Task PlayerNetwork::ShieldOnNow() {
  co_await engine::Seconds(kShieldSeconds);
  const std::pair<std::vector<engine::Collider*>*, HitBox::BodyPart> parts[] = {
      {&headHitBoxes, HitBox::BodyPart::Head},
      {&torsoHitBoxes, HitBox::BodyPart::Torso},
      {&limbsHitBoxes, HitBox::BodyPart::Limbs}};
  for (const auto& [list, part] : parts) {
    for (engine::Collider* c : *list) {
      if (!c) continue;
      c->SetEnabled(true);
      c->SetIsTrigger(true);
      c->gameObject().SetTag("Body");
      HitBox* box = c->gameObject().GetComponent<HitBox>();
      if (!box) box = &c->gameObject().AddComponent<HitBox>();
      box->AssignVariables(this, part);
    }
  }
}

engine::Task PlayerNetwork::MoveON() {
  co_await engine::Seconds(kMoveOnSeconds);
  GameSettings::Get().MoveOn = true;
}

// ---------------------------------------------------------------------------------------------
// Stream

void PlayerNetwork::OnSerializeView(platform::RoomStream& stream, const platform::MessageInfo& info) {
  // Writing and reading must keep the same five values in the same order and types: position, aim,
  // weapon index, firing, movement state. A change on one side alone shifts everything after it.
  if (stream.isWriting()) {
    stream.Write(transform().position());
    // The aim is sent as a point 100 units ahead: a camera at (0, 2, 0) looking along +z gives (0,
    // 2, 100). Zero stands for no aim, and Update then leaves the rotation alone.
    const Vector3 aim = weaponCamera ? weaponCamera->position() + weaponCamera->forward() * 100.0f : Vector3::zero();
    stream.Write(aim);
    stream.Write(static_cast<int32_t>(playerWeapons ? playerWeapons->globalWeaponIndex : -1));
    stream.Write(playerWeapons ? playerWeapons->isFiring : false);
    stream.Write(static_cast<int32_t>(fpsController ? fpsController->movementState : 0));
    return;
  }
  // Everything is read into locals first, so a rejected record changes no field.
  const Vector3 pos = stream.Read<Vector3>(), aim = stream.Read<Vector3>();
  const int32_t weapon = stream.Read<int32_t>();
  const bool firing = stream.Read<bool>();
  const int state = stream.Read<int32_t>();
  // A record with a position that is not a number would carry the copy's colliders with it.
  if (!IsFinite(pos) || !IsFinite(aim)) return;
  playerPos = pos;
  aimPos = aim;
  currentWeaponIndex = weapon;
  isFiringRemote = firing;
  if (soldierAnimation) soldierAnimation->movementState = state;
  ReceiveSnapshot(info.timestamp);
}

void PlayerNetwork::ReceiveSnapshot(double timestamp) {
  // A snapshot no newer than the newest held arrived late or twice. Kept, it would put an older
  // position in front and walk the copy back in time; it is reported and left out.
  if (m_TimestampCount > 0 && timestamp <= m_BufferedState[0].timestamp) {
    engine::LogInfo("State inconsistent");
    return;
  }
  // Newest first, shifted in place: the oldest falls out.
  std::move_backward(m_BufferedState.begin(), m_BufferedState.end() - 1, m_BufferedState.end());
  // Interpolate reads only time and position, so the rotation is filled with zeros. Holding 5.3,
  // 5.2 and 5.1, a snapshot at 5.4 makes the list 5.4, 5.3, 5.2, 5.1, while one at 5.25 was turned
  // away above.
  m_BufferedState[0] = State{timestamp, playerPos, engine::Quaternion{0, 0, 0, 0}};
  m_TimestampCount = std::min(m_TimestampCount + 1, kBufferSize);
  for (int i = 0; i + 1 < m_TimestampCount; ++i)
    if (m_BufferedState[i].timestamp < m_BufferedState[i + 1].timestamp) engine::LogInfo("State inconsistent");
}

// Finds the two snapshots around time t and blends between them. With times 10.3, 10.2, 10.1 and t
// = 10.25, i stops at 1 (10.2) and j is 0 (10.3); the span is 0.1 and the fraction 0.5, so the
// result lies halfway.
Vector3 PlayerNetwork::Interpolate(const std::array<State, kBufferSize>& buffer, int count, double t) {
  if (buffer[0].timestamp <= t) return buffer[0].pos;  // no extrapolation; all zeros before the first
  int i = 0;
  while (i + 1 < count && buffer[i].timestamp > t) ++i;
  const int j = std::max(i - 1, 0);
  const double span = buffer[j].timestamp - buffer[i].timestamp;
  // Also covers i and j both being 0, as with a single snapshot newer than t, where the division
  // would be by zero.
  if (span <= 0.0001) return buffer[i].pos;
  return Vector3::Lerp(buffer[i].pos, buffer[j].pos, static_cast<float>((t - buffer[i].timestamp) / span));
}

void PlayerNetwork::InterpolatePosition() {
  // Measured to the newest received position, not to the blended one, and before the move below: a
  // copy that still lags behind counts as moving.
  d = Vector3::Distance(transform().position(), m_BufferedState[0].pos);
  if (soldierAnimation) soldierAnimation->isMoving = d > kMovingDistance;
  platform::RoomClient* client = Client();
  // The back time keeps t between received snapshots as long as they arrive in time; a larger
  // value rides out longer gaps but shows the player later.
  const double t = (client ? client->time() : 0.0) - interpolationBackTime;
  const Vector3 p = Interpolate(m_BufferedState, m_TimestampCount, t);
  // Moving the root touches every node of the body; a copy standing still costs nothing.
  if (p != transform().position()) transform().SetPosition(p);
}

// ---------------------------------------------------------------------------------------------
// Every frame

namespace {

// LookAt, skipped when the turn would not change the rotation (an aim that has settled).
void TurnTowards(engine::Transform& t, Vector3 target) {
  const Vector3 f = target - t.position();
  // A target at the object's own position gives no direction to look in.
  if (f.sqrMagnitude() < 1e-12f) return;
  const engine::Quaternion q = engine::Quaternion::LookRotation(f, Vector3::up());
  const engine::Quaternion now = t.rotation();
  // q and -q are the same rotation, hence the absolute value; a result of 1 means the two are
  // equal.
  if (std::abs(engine::Quaternion::Dot(q, now)) < 1 - 1e-7f) t.SetRotation(q);
}

}  // namespace

void PlayerNetwork::Update() {
  if (playerKilled) {
    Enable(rs, false);
    Enable(fbes, false);
  }
  if (view_)
    if (platform::RoomPlayerPtr owner = view_->owner()) playerTeam = wire::TeamOf(*owner, playerTeam);
  UpdateTeamLooks();

  int movementState = 0;
  if (isMine()) {
    movementState = fpsController ? fpsController->movementState : 0;
  } else {
    InterpolatePosition();
    // Closes a share of the remaining gap each frame, so the aim glides to a new point rather than
    // jumping between stream records.
    smoothAimPos = Vector3::Lerp(smoothAimPos, aimPos, app().time.deltaTime * positionSmoother);
    if (aimPos != Vector3::zero()) {
      const Vector3 own = transform().position();
      // The body turns towards the aim at its own height and stays upright; only the weapon camera
      // follows the aim up and down. An own height of 1 and an aim height of 5 give a target
      // height of 1.
      const Vector3 flat(smoothAimPos.x, own.y, smoothAimPos.z);
      TurnTowards(transform(), flat);
      if (weaponCamera) TurnTowards(*weaponCamera, smoothAimPos);
    }
    if (isFiringRemote && playerWeapons) playerWeapons->FireRemote();
    if (currentWeaponIndex != previousWeaponIndex && playerWeapons) {
      previousWeaponIndex = currentWeaponIndex;
      playerWeapons->globalWeaponIndex = currentWeaponIndex;
      playerWeapons->SwitchWeaponRemote();
    }
    PlaceNameTag();
    movementState = soldierAnimation ? soldierAnimation->movementState : 0;
  }

  // Step sounds follow the movement state.
  receivedMovementState = movementState;
  // Checked every frame, since the step timer may still start the sound after death. A living
  // player's timer is restarted only on a new state: doing so every frame would keep resetting its
  // rhythm.
  if (playerKilled) {
    if (walkingAudio && walkingAudio->isPlaying()) walkingAudio->Stop();
  } else if (receivedMovementState != movementStateLocal) {
    movementStateLocal = receivedMovementState;
    RestartStepSounds();
  }
}

void PlayerNetwork::UpdateTeamLooks() {
  GameSettings& gs = GameSettings::Get();
  if (playerTeam == wire::Team::A) {
    SetActive(Counter, true);
    SetActive(CounterBox, true);
    SetActive(C4Box, false);
    // A dead player loses the team tag, so a search by that tag no longer finds this body.
    SetTag(Counter, playerKilled ? "Null" : "CT");
  } else if (playerTeam == wire::Team::B) {
    SetActive(Teror, true);
    SetActive(CounterBox, false);
    SetTag(Teror, playerKilled ? "Null" : "T");
    const bool carrier =
        modes::Find(gs.currentGameMode).bombRounds() && (MeName == gs.C4Who || (fpsController && fpsController->C4XTG));
    const bool decided = !gs.WinTeam.empty() || gs.TimeOff;
    SetActive(C4Box, carrier && !playerKilled && !gs.C4on && !decided);
  }
}

void PlayerNetwork::PlaceNameTag() {
  if (!nameLabelTransform) return;
  GameSettings& gs = GameSettings::Get();
  // A viewer without a team sees the tags of all living players; one with a team sees only team
  // mates' tags, and none in a free-for-all.
  const bool shown = !playerKilled && (gs.ourTeam == wire::Team::None ||
                                       (playerTeam == gs.ourTeam && !modes::Find(gs.currentGameMode).freeForAll()));
  engine::GameObject& tag = nameLabelTransform->gameObject();
  if (tag.activeSelf() != shown) tag.SetActive(shown);
  if (!shown) return;
  engine::Camera* camera = mainCamera.get();
  // The camera is cached and looked up again once it is gone or disabled; the tag is then placed
  // on a later frame.
  if (!camera || !camera->isActiveAndEnabled()) {
    mainCamera = engine::Camera::main();
    mainCameraT = mainCamera ? &mainCamera->transform() : nullptr;
    return;
  }
  const Vector3 pos = transform().position();
  // Lifts the tag higher above the player the farther away the camera is.
  offset = Vector3::Distance(camera->transform().position(), pos) / kNameTagDistanceScale;
  screenPos = camera->WorldToViewportPoint({pos.x, pos.y + kNameTagHeight + offset, pos.z});
  // The tag's canvas reads viewport coordinates; behind the camera it goes off screen.
  nameLabelTransform->SetPosition(screenPos.z > 0 ? Vector3(screenPos.x, screenPos.y, 0) : Vector3(-350, -350, 0));
  nameLabelTransform->SetRotation(engine::Quaternion::identity());
}

// ---------------------------------------------------------------------------------------------
// Step sounds

bool PlayerNetwork::IsMovingForSteps() const {
  return (fpsController && fpsController->isMoving) || (soldierAnimation && soldierAnimation->isMoving);
}

void PlayerNetwork::RestartStepSounds() {
  CancelInvoke(kStepInvoke);
  // The interval is a stride divided by the speed: at a walkSpeed of 5, 3.5 / 5 gives 0.7 s. Other
  // states, and objects without a controller, keep 0 and get no timer.
  stepLength = 0;
  if (fpsController) {
    if (movementStateLocal == 0) stepLength = 3.5f / fpsController->walkSpeed;
    if (movementStateLocal == 1) stepLength = 3.5f / fpsController->runSpeed;
    if (movementStateLocal == 4) stepLength = 2.5f / fpsController->ladderSpeed;
  }
  if (stepLength > 0) InvokeRepeating(kStepInvoke, kFirstStepDelay, stepLength, [this] { PlayStep(); });
}

void PlayerNetwork::PlayStep() {
  if (!walkingAudio) return;
  // Stopped before the test, so a player who stands still falls silent at the next tick.
  walkingAudio->Stop();
  if (!IsMovingForSteps()) return;
  // The last entry of each clip list is never chosen.
  auto choose = [&](const std::vector<Clip>& clips) {
    if (clips.empty()) return;
    // An empty list leaves the former clip. With four clips the call is Range(0, 3), whose upper
    // end is excluded, so the index is 0, 1 or 2.
    walkingAudio->clip = clips[static_cast<size_t>(app().random.Range(0, static_cast<int>(clips.size()) - 1))];
  };
  const bool crouching = fpsController && fpsController->isCrouching;
  // Running, and walking while crouched, choose nothing new, so Play repeats the clip set last.
  if (movementStateLocal == 4) choose(ladderSounds);
  if (movementStateLocal == 0 && !crouching) choose(walkingSounds);
  walkingAudio->Play();
}

// ---------------------------------------------------------------------------------------------
// Shooting, reloading and planting

void PlayerNetwork::FireSingleRemote() {
  // Sent to the others only: this client is not called back. The bomb's fire call below goes to
  // all and so runs here too.
  if (view_) view_->RPC(wire::rpc::FireRemoteRPC.name, RpcTarget::Others);
}
void PlayerNetwork::FireRemoteRPC() {
  if (playerWeapons) playerWeapons->FireRemote();
}
void PlayerNetwork::FireSingleRemoteC4Fire() {
  if (view_) view_->RPC(wire::rpc::FireRemoteRPCC4Fire.name, RpcTarget::All);
}
void PlayerNetwork::FireRemoteRPCC4Fire() {
  if (playerWeapons) playerWeapons->FireRemoteC4();
}
void PlayerNetwork::FireSingleRemoteC4Idle() {
  if (view_) view_->RPC(wire::rpc::FireRemoteRPCC4Idle.name, RpcTarget::Others);
}
void PlayerNetwork::FireRemoteRPCC4Idle() {
  if (playerWeapons) playerWeapons->IdleRemoteC4();
}
void PlayerNetwork::DoReload() {
  if (view_) view_->RPC(wire::rpc::DoReloadRemote.name, RpcTarget::Others);
}
void PlayerNetwork::DoReloadRemote() {
  if (playerWeapons && playerWeapons->currentSelectedWeapon) playerWeapons->currentSelectedWeapon->ReloadNetworkSync();
}

// ---------------------------------------------------------------------------------------------
// Bomb and round calls

void PlayerNetwork::DiffuseC4() {
  // Goes to all, the sender included, because the handler sets a flag in each client's own
  // GameSettings; WonCounter and WonTeror work the same way.
  if (view_) view_->RPC(wire::rpc::DiffuseC4Now.name, RpcTarget::All);
}
void PlayerNetwork::DiffuseC4Now() { GameSettings::Get().C4Diffuse = true; }
void PlayerNetwork::WonCounter() {
  if (view_) view_->RPC(wire::rpc::WonCT.name, RpcTarget::All);
}
void PlayerNetwork::WonTeror() {
  if (view_) view_->RPC(wire::rpc::WonT.name, RpcTarget::All);
}
void PlayerNetwork::WonCT() { GameSettings::Get().WinTeam = GameSettings::Get().teamAName; }
void PlayerNetwork::WonT() { GameSettings::Get().WinTeam = GameSettings::Get().teamBName; }

void PlayerNetwork::BoxC4Fire() {
  // The call comes from every other client that saw the death, often several in one frame, and a
  // destroyed box stays until the frame's end: each call replaces every box still standing, so
  // one is left (a lookup by name would find the first one again and leave the rest lying).
  for (engine::GameObject* o : engine::GameObject::FindGameObjectsWithTag(kBombBoxTag))
    if (o->name() == wire::object::C4Box) engine::Destroy(o);
  // By now the old boxes are marked for removal, so without a template no box is left.
  if (C4Box4.empty() || !app().templates.Has(C4Box4)) return;  // the bomb layer registers the box
  engine::GameObject* box = app().templates.Instantiate(C4Box4, transform().position(), transform().rotation());
  if (!box) return;
  if (ThrowPoint) box->transform().SetPositionAndRotation(ThrowPoint->position(), ThrowPoint->rotation());
  box->SetActive(true);
  // The force is in the box's own axes, so it follows the rotation taken from ThrowPoint and must
  // come after it.
  if (auto* body = box->GetComponent<engine::Rigidbody>())
    body->AddRelativeForce({0, UpwardThrowForce, ForwardThrowForce}, engine::ForceMode::Impulse);
}
