/*
 * Sends typed requests to the backend and turns each reply into a call of the result or the error
 * callback. Public operations go through Login or Session, which encode the request and hand it to
 * Call; Call gives it to the transport and brings the reply back to the main thread, where
 * Complete decodes it. The ticket, the count of logins in flight and the queue of waiting
 * operations are shared in State. Session operations queue while that count is above zero and are
 * sent once it returns to zero.
 */
#include "platform/backend/BackendClient.hpp"

#include "engine/App.hpp"
#include "protocol/backend/BackendJson.hpp"

namespace platform {

using namespace protocol::backend;

// Everything the callbacks may touch after the client is gone lives here; `alive` turns false
// when the client goes, so late replies are dropped instead of reaching freed game objects.
struct BackendClient::State {
  engine::App& app;
  std::unique_ptr<BackendTransport> transport;
  // Needed besides the weak pointers: State can outlast the client for a moment while a running
  // callback holds it locked.
  bool alive = true;  // main thread only
  std::string ticket;
  std::string playerId;
  // A count rather than a flag, as logins may overlap and the queue has to wait for the last of
  // them.
  int loginsInFlight = 0;
  std::vector<std::function<void()>> waitingForLogin;  // sent when the logins in flight end
};

namespace {

// Replaces an empty callback with one that does nothing, since calling an empty std::function
// throws. Callers may therefore pass nullptr for either callback.
template <class R>
BackendClient::Result<R> Safe(BackendClient::Result<R> f) {
  return f ? f : [](const R&) {};
}
BackendClient::Error Safe(BackendClient::Error f) {
  return f ? f : [](const BackendError&) {};
}

// Decodes a reply and calls exactly one of the two callbacks.
template <class R>
void Complete(const BackendReply& reply, const BackendClient::Result<R>& result, const BackendClient::Error& error) {
  // Any status but 200 is an error, whose details are decoded from the body together with the
  // status.
  if (reply.status != 200) {
    error(DecodeError(reply.body, reply.status));
    return;
  }
  R value;
  try {
    // A body that does not decode is reported through the error callback as MalformedResponse
    // instead of throwing into the frame.
    value = DecodeBody<R>(reply.body, ErrorCode::MalformedResponse);
  } catch (const BackendException& e) {
    error(e.error);
    return;
  }
  // Called outside the try block, so a BackendException thrown by the caller's own callback is not
  // mistaken for a bad reply and answered with a second callback.
  result(value);
}

}  // namespace

BackendClient::BackendClient(engine::App& app, std::unique_ptr<BackendTransport> transport)
    : state_(std::make_shared<State>(State{app, std::move(transport)})) {}

// alive goes false before the transport is torn down, so replies already posted to the App are
// dropped when their turn comes.
BackendClient::~BackendClient() {
  state_->alive = false;
  // An HTTP transport joins its workers here, so nothing posts to the App afterwards.
  state_->transport.reset();
}

// Means only that a ticket is held; whether the backend still accepts it is what ValidateSession
// asks.
bool BackendClient::loggedIn() const { return !state_->ticket.empty(); }
// Refers to the stored id, which a later login or Logout changes, so copy it to keep it.
const std::string& BackendClient::playerId() const { return state_->playerId; }

void BackendClient::Logout() {
  state_->ticket.clear();
  state_->playerId.clear();
}

std::string BackendClient::ErrorReport(const BackendError& error) { return error.Report(); }

// The one way out to the transport. deliver runs from a posted task, and only if the client still
// exists by then.
void BackendClient::Call(Operation op, std::string body, Deliver deliver) {
  BackendCall call;
  call.path = std::string(InfoOf(op).path);
  call.body = std::move(body);
  // The ticket is read at the moment of sending, so an operation that waited for a login carries
  // the new one. Operations with other access go out without it.
  if (InfoOf(op).access == Access::Session) call.sessionTicket = state_->ticket;
  std::weak_ptr<State> weak = state_;
  // The reply handler may run on any thread and must not touch State, so it gets the App pointer
  // directly and a weak pointer that is locked only on the main thread.
  engine::App* app = &state_->app;
  state_->transport->Send(std::move(call), [weak, app, deliver = std::move(deliver)](BackendReply reply) {
    // Any thread: hop to the main thread, where the state may be read.
    app->Post([weak, deliver, reply = std::move(reply)] {
      auto s = weak.lock();
      if (s && s->alive) deliver(reply);
    });
  });
}

// Sends a login and, when its reply has been handled, releases the operations waiting for it. A
// failed login leaves the previous ticket and player id as they were.
void BackendClient::Login(Operation op, std::string body, Result<LoginResult> result, Error error) {
  result = Safe(std::move(result));
  error = Safe(std::move(error));
  // Raised before sending, so a session operation asked for right after the login already waits.
  ++state_->loginsInFlight;
  // A raw pointer is enough here, because Call holds State locked while the handler runs.
  State* s = state_.get();
  Call(op, std::move(body), [s, result, error](const BackendReply& reply) {
    // The ticket is stored before the caller's callback, so loggedIn() is already true inside it.
    Complete<LoginResult>(reply, Result<LoginResult>([s, result](const LoginResult& r) {
                            s->ticket = r.sessionTicket;
                            s->playerId = r.playerId;
                            result(r);
                          }),
                          error);
    // Lowered only after the callbacks, so an operation started from one joins the queue and
    // leaves in this same flush. If the callback starts another login, the count goes 1, 2, 1 and
    // the queue waits for that login as well.
    if (--s->loginsInFlight == 0) {
      // The queue is emptied into a local first, so it is ready for new entries while the old ones
      // are sent in the order they were asked for.
      auto waiting = std::move(s->waitingForLogin);
      s->waitingForLogin.clear();
      for (auto& send : waiting) send();
    }
  });
}

// Packs the operation into a closure that either runs now or waits for the logins in flight.
// Without a ticket the error is produced here and no request goes out.
template <class Req, class Res>
void BackendClient::Session(Operation op, const Req& request, Result<Res> result, Error error) {
  result = Safe(std::move(result));
  error = Safe(std::move(error));
  // Encoded at once, because the caller's request may be gone by the time a queued operation is
  // sent.
  std::string body = EncodeBody(request);
  // Mutable because the body is moved out when sending, so the closure may run only once.
  auto send = [this, op, body = std::move(body), result, error]() mutable {
    // Checked when the closure runs, not when it is made: after a failed login with no earlier
    // ticket, each waiting operation ends in this error.
    if (state_->ticket.empty()) {
      // Still delivered on a later frame, like every answer.
      std::weak_ptr<State> weak = state_;
      state_->app.Post([weak, error] {
        auto s = weak.lock();
        if (s && s->alive) error(BackendError::Make(ErrorCode::InvalidSessionTicket, "not logged in"));
      });
      return;
    }
    Call(op, std::move(body), [result, error](const BackendReply& reply) { Complete<Res>(reply, result, error); });
  };
  if (state_->loginsInFlight > 0)
    state_->waitingForLogin.push_back(std::move(send));
  else
    send();
}

// Logins skip Session: they need no ticket and do not wait for one another. If two overlap, the
// successful reply handled last sets the ticket.
void BackendClient::LoginWithCustomId(const LoginWithCustomIdRequest& request, Result<LoginResult> result,
                                      Error error) {
  Login(Operation::LoginWithCustomId, EncodeBody(request), std::move(result), std::move(error));
}
void BackendClient::LoginWithSignIn(const LoginWithSignInRequest& request, Result<LoginResult> result, Error error) {
  Login(Operation::LoginWithSignIn, EncodeBody(request), std::move(result), std::move(error));
}
// This and the operations below differ only in their types and Operation value; waiting, the
// ticket check and decoding all happen in Session. None of them changes the stored ticket or
// player id.
void BackendClient::LinkSignInAccount(const LinkSignInAccountRequest& request, Result<LinkSignInAccountResult> result,
                                      Error error) {
  Session(Operation::LinkSignInAccount, request, std::move(result), std::move(error));
}
void BackendClient::UpdateDisplayName(const UpdateDisplayNameRequest& request, Result<UpdateDisplayNameResult> result,
                                      Error error) {
  Session(Operation::UpdateDisplayName, request, std::move(result), std::move(error));
}
void BackendClient::GetCatalogItems(const GetCatalogItemsRequest& request, Result<GetCatalogItemsResult> result,
                                    Error error) {
  Session(Operation::GetCatalogItems, request, std::move(result), std::move(error));
}
void BackendClient::GetServerTime(const GetServerTimeRequest& request, Result<GetServerTimeResult> result,
                                  Error error) {
  Session(Operation::GetServerTime, request, std::move(result), std::move(error));
}
void BackendClient::GetUserInventory(const GetUserInventoryRequest& request, Result<GetUserInventoryResult> result,
                                     Error error) {
  Session(Operation::GetUserInventory, request, std::move(result), std::move(error));
}
// Nothing bought is kept in the client; the outcome reaches the caller only through the result.
void BackendClient::PurchaseItem(const PurchaseItemRequest& request, Result<PurchaseItemResult> result, Error error) {
  Session(Operation::PurchaseItem, request, std::move(result), std::move(error));
}
void BackendClient::UpdatePlayerStatistics(const UpdatePlayerStatisticsRequest& request,
                                           Result<UpdatePlayerStatisticsResult> result, Error error) {
  Session(Operation::UpdatePlayerStatistics, request, std::move(result), std::move(error));
}
void BackendClient::GetLeaderboard(const GetLeaderboardRequest& request, Result<GetLeaderboardResult> result,
                                   Error error) {
  Session(Operation::GetLeaderboard, request, std::move(result), std::move(error));
}
// Shares its result type with GetLeaderboard, so one handler can serve both.
void BackendClient::GetLeaderboardAroundPlayer(const GetLeaderboardAroundPlayerRequest& request,
                                               Result<GetLeaderboardResult> result, Error error) {
  Session(Operation::GetLeaderboardAroundPlayer, request, std::move(result), std::move(error));
}
// Goes through the same ticket check, so without a login it fails locally and the backend is not
// asked.
void BackendClient::ValidateSession(const ValidateSessionRequest& request, Result<ValidateSessionResult> result,
                                    Error error) {
  Session(Operation::ValidateSession, request, std::move(result), std::move(error));
}
void BackendClient::RedeemStoreReceipt(const RedeemStoreReceiptRequest& request,
                                       Result<RedeemStoreReceiptResult> result, Error error) {
  Session(Operation::RedeemStoreReceipt, request, std::move(result), std::move(error));
}

}  // namespace platform
