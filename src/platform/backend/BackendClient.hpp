#pragma once
// The game's client of the backend: one per App, added as a service
// (app.AddService<platform::BackendClient>(app, transport)) and found with
// app.GetService<platform::BackendClient>(). Every operation is asynchronous: exactly one of its two
// callbacks runs, always on the App's main thread in frame phase 1, never inside the call itself.
//
// The client keeps the session ticket of its last successful login and sends it with every other
// operation. One asked for while a login is under way waits for that login and then goes out with
// its ticket (the launcher asks for the server time alongside the login). With no login at all it
// fails with InvalidSessionTicket. Server operations are not offered: the client never holds the
// server credential.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/AppService.hpp"
#include "platform/backend/BackendTransport.hpp"
#include "protocol/backend/BackendError.hpp"
#include "protocol/backend/BackendOperation.hpp"
#include "protocol/backend/BackendTypes.hpp"

namespace engine {
class App;
}

namespace platform {

class BackendClient : public engine::AppService {
 public:
  template <class R>
  using Result = std::function<void(const R&)>;
  using Error = std::function<void(const protocol::backend::BackendError&)>;

  BackendClient(engine::App& app, std::unique_ptr<BackendTransport> transport);
  ~BackendClient() override;

  void LoginWithCustomId(const protocol::backend::LoginWithCustomIdRequest& request,
                         Result<protocol::backend::LoginResult> result, Error error);
  void LoginWithSignIn(const protocol::backend::LoginWithSignInRequest& request,
                       Result<protocol::backend::LoginResult> result, Error error);
  void LinkSignInAccount(const protocol::backend::LinkSignInAccountRequest& request,
                         Result<protocol::backend::LinkSignInAccountResult> result, Error error);
  void UpdateDisplayName(const protocol::backend::UpdateDisplayNameRequest& request,
                         Result<protocol::backend::UpdateDisplayNameResult> result, Error error);
  void GetCatalogItems(const protocol::backend::GetCatalogItemsRequest& request,
                       Result<protocol::backend::GetCatalogItemsResult> result, Error error);
  void GetServerTime(const protocol::backend::GetServerTimeRequest& request,
                     Result<protocol::backend::GetServerTimeResult> result, Error error);
  void GetUserInventory(const protocol::backend::GetUserInventoryRequest& request,
                        Result<protocol::backend::GetUserInventoryResult> result, Error error);
  void PurchaseItem(const protocol::backend::PurchaseItemRequest& request,
                    Result<protocol::backend::PurchaseItemResult> result, Error error);
  void UpdatePlayerStatistics(const protocol::backend::UpdatePlayerStatisticsRequest& request,
                              Result<protocol::backend::UpdatePlayerStatisticsResult> result, Error error);
  void GetLeaderboard(const protocol::backend::GetLeaderboardRequest& request,
                      Result<protocol::backend::GetLeaderboardResult> result, Error error);
  void GetLeaderboardAroundPlayer(const protocol::backend::GetLeaderboardAroundPlayerRequest& request,
                                  Result<protocol::backend::GetLeaderboardResult> result, Error error);
  // The session check: is this client's own ticket still good?
  void ValidateSession(const protocol::backend::ValidateSessionRequest& request,
                       Result<protocol::backend::ValidateSessionResult> result, Error error);
  // A store purchase: the backend checks the receipt and grants its coins once.
  void RedeemStoreReceipt(const protocol::backend::RedeemStoreReceiptRequest& request,
                          Result<protocol::backend::RedeemStoreReceiptResult> result, Error error);

  bool loggedIn() const;
  const std::string& playerId() const;
  // Forgets the session (the next operation that needs one fails until a login).
  void Logout();

  // The text an error callback writes to the error log: name, code, message. Never a ticket.
  static std::string ErrorReport(const protocol::backend::BackendError& error);

 private:
  struct State;
  using Deliver = std::function<void(const protocol::backend::BackendReply&)>;
  void Call(protocol::backend::Operation op, std::string body, Deliver deliver);
  void Login(protocol::backend::Operation op, std::string body, Result<protocol::backend::LoginResult> result,
             Error error);
  template <class Req, class Res>
  void Session(protocol::backend::Operation op, const Req& request, Result<Res> result, Error error);

  std::shared_ptr<State> state_;
};

}  // namespace platform
