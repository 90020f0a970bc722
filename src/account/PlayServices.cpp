/*
 * The constructor configures and activates the sign-in service, and SignIn then takes one of three
 * paths: no service, already signed in, or a full authentication. The callbacks are captured by
 * value because the answers come after SignIn has returned.
 */
#include "account/PlayServices.hpp"

#include "engine/App.hpp"
#include "platform/signin/SignInService.hpp"

namespace Quorvel {

platform::SignInService* PlayServices::Service() {
  engine::App* app = engine::App::CurrentOrNull();
  // Works without a current App too and then gives null.
  return app ? app->GetService<platform::SignInService>() : nullptr;
}

PlayServices::PlayServices(engine::App& app) {
  if (auto* s = app.GetService<platform::SignInService>()) {
    platform::SignInSetup setup;
    setup.requestServerAuthCode = true;
    setup.forceRefresh = false;
    setup.scopes = {"profile"};
    setup.debugLog = false;
    s->Initialise(setup);
    s->Activate();
  }
}

void PlayServices::SignIn(Success success, Error error, bool silent) {
  engine::App& app = engine::App::Current();
  platform::SignInService* s = Service();
  auto fail = [&app, error](const std::string& message) {
    app.log.Error("PlayServices.cs  sign-in service authentication failed: " + message);
    if (error) error();
  };
  if (!s) {
    // No service at all: answer on the next frame like a service that said no.
    app.Post([fail] { fail("no sign-in service"); });
    return;
  }
  if (s->isAuthenticated()) {
    // A signed-in player needs no new authentication, only another code; an empty code counts as
    // an error.
    s->GetAnotherServerAuthCode(true, [success, error](const std::string& code) {
      if (code.empty()) {
        if (error) error();
      } else if (success) {
        success(code);
      }
    });
    return;
  }
  s->Authenticate(silent, [s, &app, success, fail](bool ok, const std::string& message) {
    if (ok) {
      const std::string code = s->GetServerAuthCode();
      // Being signed in is not enough: with an empty code the flow drops through to fail, so the
      // error action runs.
      if (!code.empty()) {
        if (success) success(code);
        return;
      }
      app.log.Error("PlayServices.cs authCode parameters is null or empty.");
    }
    fail(message);
  });
}

}  // namespace Quorvel
