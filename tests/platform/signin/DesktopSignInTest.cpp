// The desktop sign-in: without an issuer nobody signs in; with one, each authentication and each
// further request yields a fresh code that the backend's built-in provider accepts once, until it
// expires.
#include <gtest/gtest.h>

#include <set>

#include "engine/App.hpp"
#include "platform/signin/DesktopSignIn.hpp"
#include "protocol/backend/SignInCode.hpp"
#include "server/backend/SignInProvider.hpp"
#include "support/QuietConfig.hpp"

namespace {

// Drives the desktop sign-in service inside a stepped engine app and feeds the codes it issues to
// a backend provider. Answers arrive through callbacks while the app steps, so the tests make a
// request, step once and then look at the result. Issuer and provider share the secret and read
// the same settable clock, which lets a test expire a code without waiting.
constexpr const char* kSecret = "issuer-secret";

struct Fixture {
  engine::App app{testing_support::QuietConfig()};
  engine::App::Scope scope{app};
  std::int64_t now = 1'800'000'000;
  platform::DesktopSignIn& Add(bool enabled) {
    platform::LocalIssuerConfig c;
    c.enabled = enabled;
    c.secret = kSecret;
    c.subject = "desk-1";
    c.displayName = "Desk";
    c.codeLifetimeSeconds = 300;
    // The lambda reads now through this, so a test that changes the field moves the issuer's clock
    // too. The fixture has to outlive the service's use of it.
    auto& s = app.AddService<platform::DesktopSignIn>(app, c, [this] { return now; });
    s.Initialise(platform::SignInSetup{true, false, {"profile"}, false});
    return s;
  }
};

TEST(DesktopSignInTest, WithoutAnIssuerAuthenticationFailsAndNoCodeIsHandedOut) {
  Fixture f;
  auto& s = f.Add(false);
  // Left empty so that "no answer yet" can be told from an answer of false.
  std::optional<bool> ok;
  std::string message;
  s.Authenticate(true, [&](bool success, const std::string& m) {
    ok = success;
    message = m;
  });
  EXPECT_FALSE(ok) << "answers on the next frame, not inside the call";
  f.app.Step(0.02f);
  ASSERT_TRUE(ok);
  EXPECT_FALSE(*ok);
  EXPECT_EQ(message, platform::DesktopSignIn::kUnavailable);
  EXPECT_FALSE(s.isAuthenticated());
  EXPECT_EQ(s.userName(), "");
  EXPECT_EQ(s.GetServerAuthCode(), "");
  std::optional<std::string> another;
  s.GetAnotherServerAuthCode(true, [&](const std::string& c) { another = c; });
  f.app.Step(0.02f);
  EXPECT_EQ(another, "");
}

TEST(DesktopSignInTest, TheLocalIssuersCodesAreSingleUseAndExpire) {
  Fixture f;
  auto& s = f.Add(true);
  std::set<std::string> nonces;
  // The clock is handed over in microseconds, hence the factor of 1,000,000 on the fixture's
  // seconds. The nonce callback returns false when the set already holds the nonce, and that is
  // what makes a second Verify of the same code fail.
  server::backend::SignedCodeProvider provider(
      kSecret, 600, [&] { return f.now * 1'000'000; },
      [&](const std::string& nonce, std::int64_t) { return nonces.insert(nonce).second; });

  bool ok = false;
  s.Authenticate(true, [&](bool success, const std::string&) { ok = success; });
  f.app.Step(0.02f);
  ASSERT_TRUE(ok);
  EXPECT_EQ(s.userName(), "Desk");
  const std::string code = s.GetServerAuthCode();
  EXPECT_EQ(s.GetServerAuthCode(), "") << "a code is handed out once";
  auto identity = provider.Verify(code);
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->subject, "desk-1");
  EXPECT_FALSE(provider.Verify(code)) << "used once";

  std::string next;
  s.GetAnotherServerAuthCode(true, [&](const std::string& c) { next = c; });
  f.app.Step(0.02f);
  ASSERT_FALSE(next.empty());
  EXPECT_NE(next, code);
  // One second more than the 300 second lifetime given in Add.
  f.now += 301;  // past its lifetime
  EXPECT_FALSE(provider.Verify(next));
  // The secret stays with the issuer: another secret's provider refuses the code.
  server::backend::SignedCodeProvider other(
      "another-secret", 600, [&] { return f.now * 1'000'000; }, [](const std::string&, std::int64_t) { return true; });
  // Requested after the clock moved, so this code is fresh at the new time. The other provider
  // shares the clock and accepts any nonce, which leaves the secret as the only reason to refuse.
  s.GetAnotherServerAuthCode(true, [&](const std::string& c) { next = c; });
  f.app.Step(0.02f);
  EXPECT_FALSE(other.Verify(next));
  EXPECT_TRUE(provider.Verify(next));
}

}  // namespace
