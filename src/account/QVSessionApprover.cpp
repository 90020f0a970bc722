/*
 * Asks the backend whether the current login still holds and sends an error answer to
 * Report::FatalError. Run does nothing before a login result and a backend client exist, so
 * enabling the component early raises no popup.
 */
#include "account/QVSessionApprover.hpp"

#include "account/Authentication.hpp"
#include "account/Bridge.hpp"
#include "account/Report.hpp"
#include "engine/App.hpp"
#include "platform/backend/BackendClient.hpp"

namespace Quorvel {

void QVSessionApprover::Run() {
  Authentication* auth = Bridge::Get().authentication.get();
  if (!auth || !auth->loginResult) return;
  platform::BackendClient* backend = Bridge::Backend();
  if (!backend) return;
  engine::Ref<QVSessionApprover> self(this);
  backend->ValidateSession(
      protocol::backend::ValidateSessionRequest{},
      [self](const protocol::backend::ValidateSessionResult& r) {
        if (self) self->SessionTrue(r);
      },
      [self](const protocol::backend::BackendError& e) {
        // The popup restarts the launcher even when this component is gone by now.
        if (self)
          self->SessionFalse(e);
        else
          Report::FatalError();
      });
}

void QVSessionApprover::SessionTrue(const protocol::backend::ValidateSessionResult&) {
  app().log.Info("QVSessionApprover.cs  session is true.");
}

// The error is not inspected: whatever failure the request reports is treated as a lost session.
void QVSessionApprover::SessionFalse(const protocol::backend::BackendError&) { Report::FatalError(); }

}  // namespace Quorvel
