#pragma once
// The account layer's wrapper of the platform sign-in: set up to hand out a server auth code with
// the "profile" scope, and SignIn, which yields a code for the backend or calls the error action.
#include <functional>
#include <string>

namespace engine {
class App;
}
namespace platform {
class SignInService;
}

namespace Quorvel {

class PlayServices {
 public:
  using Success = std::function<void(const std::string& code)>;
  using Error = std::function<void()>;

  // Configures the App's sign-in service (when it has one).
  explicit PlayServices(engine::App& app);

  // Obtains a server auth code: `success(code)` or `error` (when given), later on the main thread.
  void SignIn(Success success, Error error, bool silent);

  // The App's sign-in service, or null (then every SignIn fails).
  static platform::SignInService* Service();
};

}  // namespace Quorvel
