#pragma once
// The backend login of every start: with the remembered method ("#ap"), or on first start by the
// platform sign-in with the device-bound custom identifier as fallback; a custom-identifier player
// is linked to the sign-in account as soon as sign-in works. The login answer carries profile,
// inventory, currency, statistics and title data at once.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/backend/BackendError.hpp"
#include "protocol/backend/BackendTypes.hpp"

namespace Quorvel {

class PlayServices;

class Authentication {
 public:
  using Action = std::function<void()>;

  explicit Authentication(PlayServices* services) : playServices(services) {}

  Action successCallback;
  Action failureCallback;
  PlayServices* playServices = nullptr;
  std::string googleId;
  std::optional<protocol::backend::LoginResult> loginResult;
  static constexpr const char* prefKey = "#ap";

  void Run(Action success, Action failure);
  protocol::backend::LoginWithCustomIdRequest GetRequest() const;
  protocol::backend::LoginWithSignInRequest GetGoogleRequest(const std::string& authCode) const;
  void OnSuccess(const protocol::backend::LoginResult& result);
  void OnFailed(const protocol::backend::BackendError& error);
  void UpdateDisplayName(const std::string& name);
  void LinkGoogle();

  // Runs `fn` once this run's login request has gone to the backend (at once when it has), so that
  // a session request made alongside Run waits for that login instead of going out without a
  // ticket: the sign-in step may send the login frames later. Dropped when the run fails first.
  void WhenLoginSent(Action fn);
  bool loginSent() const { return loginSent_; }

  static constexpr const char* kLog = "Authentication.cs  ";

 private:
  void SendCustomLogin(std::function<void(const protocol::backend::LoginResult&)> onResult);
  void SendSignInLogin(const std::string& code);
  void LinkStep(const protocol::backend::LoginResult& result);
  void MarkLoginSent();
  void StoreType(int type);

  bool loginSent_ = false;
  std::vector<Action> afterLoginSent_;
  int run_ = 0;  // which Run the pending answers belong to
};

}  // namespace Quorvel
