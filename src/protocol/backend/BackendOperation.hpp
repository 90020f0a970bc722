#pragma once
// The operation table: each operation's path on the wire and who may call it.
#include <span>
#include <string_view>

namespace protocol::backend {

enum class Operation {
  LoginWithCustomId,
  LoginWithSignIn,
  LinkSignInAccount,
  UpdateDisplayName,
  GetCatalogItems,
  GetServerTime,
  GetUserInventory,
  PurchaseItem,
  UpdatePlayerStatistics,
  GetLeaderboard,
  GetLeaderboardAroundPlayer,
  ValidateSession,
  RedeemStoreReceipt,
  ServerAuthenticateSessionTicket,
  ServerAddUserVirtualCurrency,
  ServerGetServerTime,
};

enum class Access {
  Anonymous,  // the two logins
  Session,    // carries a session ticket
  Server,     // carries the server credential
};

struct OperationInfo {
  Operation op;
  std::string_view path;
  Access access;
};

std::span<const OperationInfo> Operations();
const OperationInfo* FindOperation(std::string_view path);
const OperationInfo& InfoOf(Operation op);

// Header names the transports carry the caller's proof in.
inline constexpr std::string_view kSessionTicketHeader = "X-Session-Ticket";
inline constexpr std::string_view kServerCredentialHeader = "X-Server-Credential";

}  // namespace protocol::backend
