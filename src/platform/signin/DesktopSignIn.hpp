#pragma once
// The sign-in service on a desktop. A desktop has no platform account, so by default it is
// unavailable: authentication fails and no code is handed out. With a local issuer configured it
// signs in the desktop's user and mints single-use, expiring server auth codes that the backend's
// built-in provider accepts. The issuer's secret lives in its configuration, never in the game.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/signin/SignInService.hpp"

namespace engine {
class App;
}

namespace platform {

struct LocalIssuerConfig {
  bool enabled = false;
  std::string secret;       // shared with the backend's sign-in provider
  std::string subject;      // the sign-in account's stable id
  std::string displayName;  // its user name
  std::int64_t codeLifetimeSeconds = 300;
};

class DesktopSignIn final : public SignInService {
 public:
  // `nowUnixSeconds` is the issuer's clock (the system clock when not given).
  DesktopSignIn(engine::App& app, LocalIssuerConfig issuer = {}, std::function<std::int64_t()> nowUnixSeconds = {});

  void Initialise(const SignInSetup& setup) override;
  void Activate() override { active_ = true; }
  bool isInitialised() const override { return initialised_; }
  void Authenticate(bool silent, AuthenticateDone done) override;
  bool isAuthenticated() const override { return authenticated_; }
  std::string userName() const override { return authenticated_ ? issuer_.displayName : std::string(); }
  std::string GetServerAuthCode() override;
  void GetAnotherServerAuthCode(bool reAuthenticate, CodeDone done) override;
  void ShowAchievementsUI() override;

  bool available() const;
  bool active() const { return active_; }
  int achievementsShown() const { return achievementsShown_; }
  const SignInSetup& setup() const { return setup_; }

  static constexpr const char* kUnavailable = "no platform account on this desktop";

 private:
  std::string Mint() const;

  engine::App& app_;
  LocalIssuerConfig issuer_;
  std::function<std::int64_t()> now_;
  SignInSetup setup_;
  bool initialised_ = false;
  bool active_ = false;
  bool authenticated_ = false;
  std::string pendingCode_;
  int achievementsShown_ = 0;
};

}  // namespace platform
