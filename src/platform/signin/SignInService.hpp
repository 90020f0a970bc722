#pragma once
// The platform's game sign-in, as the account layer uses it: configure it to hand out server auth
// codes, authenticate the local user (silently or with the platform's prompt), read the user's
// name, obtain server auth codes for the backend, and open the achievements screen. Results come
// on the App's main thread in frame phase 1, never inside the call.
#include <functional>
#include <string>
#include <vector>

#include "engine/AppService.hpp"

namespace platform {

struct SignInSetup {
  bool requestServerAuthCode = true;
  bool forceRefresh = false;
  std::vector<std::string> scopes;  // additional OAuth scopes, e.g. "profile"
  bool debugLog = false;
};

class SignInService : public engine::AppService {
 public:
  using AuthenticateDone = std::function<void(bool success, const std::string& message)>;
  using CodeDone = std::function<void(const std::string& code)>;  // empty: none

  virtual void Initialise(const SignInSetup& setup) = 0;
  // Makes this the app's social platform (what achievements and the user name refer to).
  virtual void Activate() = 0;
  virtual bool isInitialised() const = 0;

  virtual void Authenticate(bool silent, AuthenticateDone done) = 0;
  virtual bool isAuthenticated() const = 0;
  // The signed-in user's name; empty when nobody is signed in.
  virtual std::string userName() const = 0;
  // The code of the latest authentication (empty when there is none or it was handed out).
  virtual std::string GetServerAuthCode() = 0;
  // A fresh code for the signed-in user; empty when that fails.
  virtual void GetAnotherServerAuthCode(bool reAuthenticate, CodeDone done) = 0;
  virtual void ShowAchievementsUI() = 0;
};

}  // namespace platform
