/*
 * Logs the player in and turns the answer into session state. Run picks the method from the stored
 * type, the send helpers issue the request, and the answer ends in OnSuccess or OnFailed, for a
 * remembered custom login by way of LinkStep. Answers come later through callbacks, so each Run
 * takes a new number in run_, and the login callbacks compare their copy with it to drop answers
 * meant for an earlier run. Requests that need the session queue in afterLoginSent_ until the
 * login is on its way.
 */
#include "account/Authentication.hpp"

#include <charconv>
#include <cmath>

#include "account/AuthParams.hpp"
#include "account/Bridge.hpp"
#include "account/PlayServices.hpp"
#include "account/Report.hpp"
#include "account/Storage.hpp"
#include "engine/App.hpp"
#include "platform/backend/BackendClient.hpp"
#include "platform/signin/SignInService.hpp"

namespace Quorvel {

namespace pb = protocol::backend;

namespace {

// OnSuccess depends on this list: an existing player without profile or inventory is a fatal error
// there, and the title data sets the banner and the hour.
pb::InfoRequestParameters LoginInfo() {
  pb::InfoRequestParameters p;
  p.getUserInventory = true;
  p.getUserVirtualCurrency = true;
  p.getPlayerProfile = true;
  p.getPlayerStatistics = true;
  p.getTitleData = true;
  return p;
}

// The whole text as a decimal number (blanks around it allowed), or nothing.
std::optional<double> ParseDecimal(const std::string& text) {
  size_t b = text.find_first_not_of(" \t");
  size_t e = text.find_last_not_of(" \t");
  if (b == std::string::npos) return std::nullopt;
  const char* first = text.data() + b;
  const char* last = text.data() + e + 1;
  // std::from_chars does not accept a leading plus sign, so it is skipped by hand.
  if (*first == '+') ++first;
  double v = 0;
  auto [ptr, ec] = std::from_chars(first, last, v);
  // Trailing text such as "6h" leaves ptr short of last and is refused. The finite check is needed
  // because from_chars also reads "inf" and "nan".
  if (ec != std::errc() || ptr != last || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

void Authentication::StoreType(int type) { GameFramework::Storage::Write(prefKey, AuthParams{type}, true); }

void Authentication::MarkLoginSent() {
  loginSent_ = true;
  // The flag is set and the list moved out before the calls, so a callback may call WhenLoginSent
  // again: it runs at once and does not grow the vector being looped over.
  auto waiting = std::move(afterLoginSent_);
  afterLoginSent_.clear();
  for (auto& fn : waiting)
    if (fn) fn();
}

void Authentication::WhenLoginSent(Action fn) {
  if (loginSent_) {
    if (fn) fn();
    return;
  }
  // Run empties this list when it starts, so register after calling Run, not before.
  afterLoginSent_.push_back(std::move(fn));
}

pb::LoginWithCustomIdRequest Authentication::GetRequest() const {
  engine::App& app = engine::App::Current();
  pb::LoginWithCustomIdRequest r;
  r.titleId = Bridge::Get().titleId;
  r.createAccount = true;
  r.customId = app.device.deviceUniqueIdentifier();
  r.infoRequestParameters = LoginInfo();
  return r;
}

pb::LoginWithSignInRequest Authentication::GetGoogleRequest(const std::string& authCode) const {
  pb::LoginWithSignInRequest r;
  r.titleId = Bridge::Get().titleId;
  r.createAccount = true;
  r.serverAuthCode = authCode;
  r.infoRequestParameters = LoginInfo();
  return r;
}

void Authentication::SendCustomLogin(std::function<void(const pb::LoginResult&)> onResult) {
  platform::BackendClient* backend = Bridge::Backend();
  if (!backend) {
    OnFailed(pb::BackendError::Make(pb::ErrorCode::ConnectionFailed, "no backend"));
    return;
  }
  // The lambdas keep this number by value. If Run is called again before the answer, run_ is 2
  // while the copy is 1, and the old answer is ignored.
  const int run = run_;
  backend->LoginWithCustomId(
      GetRequest(),
      [this, run, onResult](const pb::LoginResult& r) {
        if (run == run_) onResult(r);
      },
      [this, run](const pb::BackendError& e) {
        if (run == run_) OnFailed(e);
      });
  // Comes after the request, so that whatever the waiting callbacks send goes out behind the
  // login.
  MarkLoginSent();
}

void Authentication::SendSignInLogin(const std::string& code) {
  platform::BackendClient* backend = Bridge::Backend();
  if (!backend) {
    OnFailed(pb::BackendError::Make(pb::ErrorCode::ConnectionFailed, "no backend"));
    return;
  }
  const int run = run_;
  backend->LoginWithSignIn(
      GetGoogleRequest(code),
      [this, run](const pb::LoginResult& r) {
        if (run == run_) OnSuccess(r);
      },
      [this, run](const pb::BackendError& e) {
        if (run == run_) OnFailed(e);
      });
  MarkLoginSent();
}

void Authentication::Run(Action success, Action failure) {
  engine::App& app = engine::App::Current();
  // Must come before anything is sent, since it is what makes the answers of the previous run
  // stale.
  ++run_;
  loginSent_ = false;
  afterLoginSent_.clear();
  successCallback = std::move(success);
  failureCallback = std::move(failure);
  const bool stored = app.prefs.HasKey(prefKey);
  app.log.Info(std::string(kLog) + "stored login : " + (stored ? "True" : "False"));
  const int run = run_;

  AuthParams params;
  // A stored value that cannot be read falls through to the first-start path below.
  if (stored && GameFramework::Storage::Read(prefKey, params, true)) {
    switch (params.Info()) {
      case 1:
        SendCustomLogin([this](const pb::LoginResult& r) { LinkStep(r); });
        break;
      case 2:
        playServices->SignIn(
            [this, run](const std::string& code) {
              if (run == run_) SendSignInLogin(code);
            },
            [this, run] {
              if (run == run_)
                OnFailed(pb::BackendError::Make(pb::ErrorCode::InvalidSignInCode,
                                                "sign-in with the platform account failed"));
            },
            true);
        break;
      default:
        app.log.Error("Stored Login Type is wrong af");
        break;
    }
    return;
  }

  playServices->SignIn(
      [this, run](const std::string& code) {
        if (run != run_) return;
        SendSignInLogin(code);
        StoreType(2);
      },
      [this, run] {
        if (run != run_) return;
        // Sign-in has just failed, so this goes straight to OnSuccess; LinkStep would only try it
        // again.
        SendCustomLogin([this](const pb::LoginResult& r) { OnSuccess(r); });
        StoreType(1);
      },
      true);
}

// The player is already logged in here, so a failed sign-in still ends in OnSuccess with the
// result held by the lambdas. Type 2 is stored only after the backend confirms the link; until
// then the next start logs in by custom identifier and tries to link again.
void Authentication::LinkStep(const pb::LoginResult& result) {
  const int run = run_;
  playServices->SignIn(
      [this, run, result](const std::string& code) {
        if (run != run_) return;
        platform::BackendClient* backend = Bridge::Backend();
        if (!backend) return;
        backend->LinkSignInAccount(
            pb::LinkSignInAccountRequest{code, true},
            [this, run, result](const pb::LinkSignInAccountResult&) {
              if (run != run_) return;
              StoreType(2);
              OnSuccess(result);
            },
            [this, run](const pb::BackendError& e) {
              if (run == run_) OnFailed(e);
            });
      },
      [this, run, result] {
        if (run == run_) OnSuccess(result);
      },
      true);
}

void Authentication::OnSuccess(const pb::LoginResult& result) {
  engine::App& app = engine::App::Current();
  Bridge& bridge = Bridge::Get();
  loginResult = result;
  // Back to the defaults first, so a missing key or an hour that does not parse gives false and
  // 6.0, not values from an earlier login.
  bridge.fullbanner = false;
  bridge.hour = 6.0;
  auto& payload = loginResult->infoResultPayload;
  if (payload.titleData) {
    const auto& data = *payload.titleData;
    if (auto it = data.find("banner_full"); it != data.end()) bridge.fullbanner = it->second == "on";
    if (auto it = data.find("daily_time"); it != data.end())
      if (auto v = ParseDecimal(it->second)) bridge.hour = *v;
  }

  if (loginResult->newlyCreated) {
    // A new account may come without a profile; an empty one keeps the access below valid and
    // leads to the naming step.
    if (!payload.playerProfile) payload.playerProfile = pb::PlayerProfile{};
  } else if (!payload.playerProfile || !payload.userInventory) {
    app.log.Error("User is not newly created and player profile and user inventory is null.");
    Report::FatalError();
    return;
  }

  // The platform's user name is preferred. Without one the player gets "VOP" and a five-digit
  // number, such as VOP40213, and only that made-up name is written to the preferences here.
  if (payload.playerProfile->displayName.empty()) {
    std::string name;
    if (auto* s = PlayServices::Service()) name = s->userName();
    if (name.empty()) {
      name = "VOP" + std::to_string(app.random.Range(11111, 99999));
      app.prefs.SetString("PlayerName", name);
    }
    UpdateDisplayName(name);
  }

  if (successCallback) successCallback();
  app.log.Info(std::string(kLog) + "user logged with id " + loginResult->playerId);
}

void Authentication::OnFailed(const pb::BackendError& error) {
  engine::App::Current().log.Info(std::string(kLog) + platform::BackendClient::ErrorReport(error));
  // The waiting requests need a login that did not happen, so they are dropped uncalled.
  afterLoginSent_.clear();
  if (failureCallback) failureCallback();
}

// The local profile changes at once, without waiting for the backend, whose answer is ignored
// either way.
void Authentication::UpdateDisplayName(const std::string& name) {
  if (loginResult) {
    if (!loginResult->infoResultPayload.playerProfile)
      loginResult->infoResultPayload.playerProfile = pb::PlayerProfile{};
    loginResult->infoResultPayload.playerProfile->displayName = name;
  }
  if (platform::BackendClient* backend = Bridge::Backend())
    backend->UpdateDisplayName(
        pb::UpdateDisplayNameRequest{name}, [](const pb::UpdateDisplayNameResult&) {}, [](const pb::BackendError&) {});
}

void Authentication::LinkGoogle() {
  playServices->SignIn(
      [this](const std::string& code) {
        platform::BackendClient* backend = Bridge::Backend();
        if (!backend) return;
        backend->LinkSignInAccount(
            pb::LinkSignInAccountRequest{code, true}, [this](const pb::LinkSignInAccountResult&) { StoreType(2); },
            [](const pb::BackendError&) {});
      },
      nullptr, false);
}

}  // namespace Quorvel
