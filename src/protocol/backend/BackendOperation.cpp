/*
 * Holds the fixed table that links an operation, its path and its required access, and looks rows
 * up by path or by operation. Both lookups scan the same constant array, so they cannot disagree,
 * and they hand out references or pointers into it that stay valid for the whole program.
 */
#include "protocol/backend/BackendOperation.hpp"

#include <array>

namespace protocol::backend {

namespace {
// Each Operation enumerator has one row, and a new one needs its row here. GetServerTime has two,
// because the client and server paths ask for different proof.
constexpr std::array kOperations{
    OperationInfo{Operation::LoginWithCustomId, "/client/LoginWithCustomId", Access::Anonymous},
    OperationInfo{Operation::LoginWithSignIn, "/client/LoginWithSignIn", Access::Anonymous},
    OperationInfo{Operation::LinkSignInAccount, "/client/LinkSignInAccount", Access::Session},
    OperationInfo{Operation::UpdateDisplayName, "/client/UpdateDisplayName", Access::Session},
    OperationInfo{Operation::GetCatalogItems, "/client/GetCatalogItems", Access::Session},
    OperationInfo{Operation::GetServerTime, "/client/GetServerTime", Access::Session},
    OperationInfo{Operation::GetUserInventory, "/client/GetUserInventory", Access::Session},
    OperationInfo{Operation::PurchaseItem, "/client/PurchaseItem", Access::Session},
    OperationInfo{Operation::UpdatePlayerStatistics, "/client/UpdatePlayerStatistics", Access::Session},
    OperationInfo{Operation::GetLeaderboard, "/client/GetLeaderboard", Access::Session},
    OperationInfo{Operation::GetLeaderboardAroundPlayer, "/client/GetLeaderboardAroundPlayer", Access::Session},
    OperationInfo{Operation::ValidateSession, "/client/ValidateSession", Access::Session},
    OperationInfo{Operation::RedeemStoreReceipt, "/client/RedeemStoreReceipt", Access::Session},
    OperationInfo{Operation::ServerAuthenticateSessionTicket, "/server/AuthenticateSessionTicket", Access::Server},
    OperationInfo{Operation::ServerAddUserVirtualCurrency, "/server/AddUserVirtualCurrency", Access::Server},
    OperationInfo{Operation::ServerGetServerTime, "/server/GetServerTime", Access::Server},
};
}  // namespace

std::span<const OperationInfo> Operations() { return kOperations; }

// The comparison is exact: a trailing slash, a query string or different letter case gives
// nullptr, so callers must strip extras and test the result.
const OperationInfo* FindOperation(std::string_view path) {
  for (const auto& info : kOperations)
    if (info.path == path) return &info;
  return nullptr;
}

const OperationInfo& InfoOf(Operation op) {
  for (const auto& info : kOperations)
    if (info.op == op) return info;
  return kOperations[0];
}

}  // namespace protocol::backend
