/*
 * Signs the user in from a local issuer's configuration. Authenticate sets the signed-in state and
 * may mint a pending code, which GetServerAuthCode hands out once; GetAnotherServerAuthCode mints
 * further ones while signed in. Results are reported through the App's Post, but the state has
 * already changed when Authenticate returns.
 */
#include "platform/signin/DesktopSignIn.hpp"

#include <chrono>

#include "engine/App.hpp"
#include "protocol/backend/SignInCode.hpp"

namespace platform {

DesktopSignIn::DesktopSignIn(engine::App& app, LocalIssuerConfig issuer, std::function<std::int64_t()> nowUnixSeconds)
    : app_(app), issuer_(std::move(issuer)), now_(std::move(nowUnixSeconds)) {
  if (!now_)
    now_ = [] {
      return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
}

bool DesktopSignIn::available() const {
  return issuer_.enabled && !issuer_.secret.empty() && !issuer_.subject.empty() && issuer_.codeLifetimeSeconds > 0;
}

void DesktopSignIn::Initialise(const SignInSetup& setup) {
  setup_ = setup;
  initialised_ = true;
}

std::string DesktopSignIn::Mint() const {
  // The expiry is an absolute time: at 1000 with a lifetime of 300 it is 1300.
  return protocol::backend::SignInCode::Mint(issuer_.secret, issuer_.subject, issuer_.displayName,
                                             now_() + issuer_.codeLifetimeSeconds);
}

void DesktopSignIn::Authenticate(bool /*silent*/, AuthenticateDone done) {
  const bool ok = available();
  // A failed attempt also ends an earlier sign-in.
  authenticated_ = ok;
  // A code belongs to one authentication; only a service set up to hand codes out makes one.
  pendingCode_ = ok && setup_.requestServerAuthCode ? Mint() : std::string();
  // Captures values, not this object, so the callback does not depend on its lifetime.
  app_.Post([done = std::move(done), ok] {
    if (done) done(ok, ok ? std::string() : std::string(kUnavailable));
  });
}

std::string DesktopSignIn::GetServerAuthCode() {
  std::string code = std::move(pendingCode_);
  // A moved-from string has unspecified content; clearing it makes a second call return an empty
  // code.
  pendingCode_.clear();
  return code;
}

void DesktopSignIn::GetAnotherServerAuthCode(bool /*reAuthenticate*/, CodeDone done) {
  std::string code = authenticated_ && available() ? Mint() : std::string();
  app_.Post([done = std::move(done), code = std::move(code)] {
    if (done) done(code);
  });
}

void DesktopSignIn::ShowAchievementsUI() {
  if (authenticated_) ++achievementsShown_;
}

}  // namespace platform
