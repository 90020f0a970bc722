/*
 * Turns a call (path, body, ticket or server credential) into an encoded reply with an HTTP
 * status, and holds the game rules behind logins, purchases, statistics, leaderboards and
 * receipts. Handle finds the operation, applies the rate limit, the credential check and the body
 * limit, then Dispatch picks the method that decodes the body, works and encodes the result. A
 * refusal is thrown as a BackendException from wherever it is noticed, and Handle alone makes an
 * error reply of it. Client operations reach storage through WithSession, which must run before
 * the context's player is read. The clock is read once per call, so every step of a call sees the
 * same time.
 */
#include "server/backend/BackendService.hpp"

#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cstdio>

#include "protocol/backend/BackendJson.hpp"
#include "protocol/backend/BackendOperation.hpp"
#include "protocol/backend/ServerTime.hpp"
#include "protocol/backend/StoreReceipt.hpp"
#include "server/backend/BackendLimits.hpp"
#include "server/backend/DisplayName.hpp"

namespace server::backend {

using namespace protocol::backend;

// The clock used when the constructor is given an empty function. It reads the system clock, not
// the steady one, because the values become dates and expiry times that must still make sense
// after a restart.
std::int64_t SystemUnixMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {

// Being [[noreturn]], it can end a function that returns a value, as at the end of Dispatch, and
// code after a failed check may rely on the check having held.
[[noreturn]] void Throw(ErrorCode code, std::string message) { throw BackendException(code, std::move(message)); }

// Limits count bytes, not characters: a two-byte UTF-8 letter uses up two of `max`. With
// `required` false an empty value passes, but the length and NUL checks still apply. `what` is the
// field's name as the client sees it in the message.
void CheckLength(const std::string& value, std::size_t max, const char* what, bool required = true) {
  if (required && value.empty()) Throw(ErrorCode::InvalidRequest, std::string(what) + " must not be empty");
  if (value.size() > max) Throw(ErrorCode::InvalidRequest, std::string(what) + " is too long");
  if (value.find('\0') != std::string::npos)
    Throw(ErrorCode::InvalidRequest, std::string(what) + " must not contain a NUL character");
}

// Maps a stored row to the wire form. Purchase, inventory and login replies all go through here,
// so one item carries the same instance id in each of them.
ItemInstance ToInstance(const StoredItem& s) {
  ItemInstance i;
  i.itemId = s.itemId;
  // Granted items that are not kept are named after their ledger entry.
  i.itemInstanceId = std::to_string(s.instanceId >= 0 ? s.instanceId : -s.instanceId);
  // The sign is dropped above and turned into a prefix here: -42 becomes "g42", which cannot be
  // confused with the kept item "42".
  if (s.instanceId < 0) i.itemInstanceId.insert(0, 1, 'g');
  i.itemClass = s.itemClass;
  i.catalogVersion = s.catalogVersion;
  i.unitPrice = s.unitPrice;
  i.unitCurrency = s.unitCurrency;
  i.purchaseDate = s.purchasedAt;
  return i;
}

// Reads a whole string as an amount from 0 to kMaxAmount. from_chars skips no blanks and stops at
// the first character that is no digit, so comparing `ptr` with the end refuses "12x"; an empty or
// overflowing text sets `ec`.
std::optional<std::int64_t> ParseCoins(const std::string& text) {
  std::int64_t v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || ptr != text.data() + text.size() || v < 0 || v > kMaxAmount) return std::nullopt;
  return v;
}

// Runs the checks of a request that need no storage; the refusal they raise, if any, for the caller
// to raise after the session check.
template <class F>
std::optional<BackendException> Refusal(F&& checks) {
  // Catches BackendException only; anything else the checks raise goes straight on to Handle,
  // ahead of the session check. After a refusal the variables that the checks fill may be unset or
  // half set, so the caller must raise the refusal before using them.
  try {
    checks();
  } catch (const BackendException& e) {
    return e;
  }
  return std::nullopt;
}

}  // namespace

// State of one call, living on Handle's stack. `call` is a reference, so a Context must not
// outlive the Handle that made it. `op` stays null for an unknown path, and the session fields
// stay 0 until WithSession has found the ticket.
struct BackendService::Context {
  const BackendCall& call;
  const OperationInfo* op = nullptr;
  std::int64_t now = 0;
  std::int64_t playerId = 0;  // of the session, for client operations
  std::int64_t sessionExpires = 0;
};

// Members are initialised in the order the class declares them, whatever the order written here.
// config_ must stay first, since the hash and both limiters read it after the parameter has been
// moved from.
BackendService::BackendService(BackendConfig config, std::shared_ptr<SqlDatabase> db, BackendClock clock,
                               std::unique_ptr<SignInProvider> signIn)
    : config_(std::move(config)),
      store_(std::move(db)),
      clock_(clock ? std::move(clock) : BackendClock(SystemUnixMicros)),
      hash_(config_.secrets.idPepper.empty() ? config_.titleId : config_.secrets.idPepper),
      limiter_(config_.limits.ratePerSecond, config_.limits.rateBurst),
      serverLimiter_(config_.limits.serverRatePerSecond, config_.limits.serverRateBurst),
      signIn_(std::move(signIn)) {
  // The built-in provider gets a callback for marking a code's nonce as used. The callback
  // captures `this`, which holds because the service owns the provider. It scales `expires` from
  // seconds by 1000000, since the store is given microseconds everywhere else.
  if (!signIn_) {
    signIn_ =
        std::make_unique<SignedCodeProvider>(config_.secrets.signInSecret, config_.signInCodeMaxAgeSeconds, clock_,
                                             [this](const std::string& nonce, std::int64_t expires) {
                                               return store_.ConsumeCode(hash_.Of("code", nonce), expires * 1000000);
                                             });
  }
}

BackendService::~BackendService() = default;

// Sixteen upper-case hex digits, padded with zeros: 255 becomes "00000000000000FF". The fixed
// width is what ParsePlayerId insists on, so the two must change together.
std::string BackendService::FormatPlayerId(std::int64_t id) {
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIX64, static_cast<std::uint64_t>(id));
  return text;
}

// The inverse of FormatPlayerId, though lower-case digits are taken too. Sixteen hex digits always
// fit in 64 bits, so the range check only has to refuse 0 and values that would turn negative when
// cast, from "8000000000000000" up. A "0x" prefix fails because parsing stops at the x.
std::optional<std::int64_t> BackendService::ParsePlayerId(std::string_view text) {
  if (text.size() != 16) return std::nullopt;
  std::uint64_t v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  if (ec != std::errc() || ptr != text.data() + text.size() || v == 0 || v > static_cast<std::uint64_t>(INT64_MAX))
    return std::nullopt;
  return static_cast<std::int64_t>(v);
}

// Handles at most one batch of the configured size per call, so a large backlog takes several
// calls to clear.
std::int64_t BackendService::Sweep() { return store_.Sweep(clock_(), config_.sweepBatch); }

// The order of the checks matters: the bucket is chosen and charged before a wrong credential is
// answered, and the size limit comes before the body is decoded. Whatever the outcome, the call is
// counted and, if a log is set, logged after the handlers.
BackendReply BackendService::Handle(const BackendCall& call) {
  // The steady clock measures the duration, because the injected clock may be adjusted or stand
  // still in tests.
  const auto started = std::chrono::steady_clock::now();
  Context ctx{call};
  BackendReply reply;
  std::string errorName;
  // Fills status, body and log name together, so that the three agree. A handler that wants
  // another log name has to set it after this call.
  auto fail = [&](const BackendError& e) {
    reply.status = HttpStatusFor(static_cast<ErrorCode>(e.code));
    reply.body = EncodeError(e);
    errorName = e.name;
  };
  try {
    ctx.now = clock_();
    ctx.op = FindOperation(call.path);
    if (!ctx.op) Throw(ErrorCode::UnknownOperation, "no such operation");
    // Game servers have their own bucket: players on the same host cannot use up theirs, and a wrong
    // credential is throttled with the clients'.
    bool server = false;
    // Both credentials must be non-empty before they are compared. Without that, a server
    // configured with no credential would accept a call that sends none; as it stands, such a
    // server refuses its server operations.
    if (ctx.op->access == Access::Server) {
      server = !config_.secrets.serverCredential.empty() && !call.serverCredential.empty() &&
               SecretHash::Equal(call.serverCredential, config_.secrets.serverCredential);
    }
    // A call with no client address skips the limiter. A limited call ends here and does not reach
    // storage.
    if (!call.clientAddress.empty() && !(server ? serverLimiter_ : limiter_).Allow(call.clientAddress, ctx.now))
      throw BackendException(
          BackendError::Make(ErrorCode::RateLimited, "too many requests; slow down", R"({"retryAfterSeconds":1})"));
    if (ctx.op->access == Access::Server && !server)
      Throw(ErrorCode::InvalidServerCredential, "server credential missing or wrong");
    if (call.body.size() > config_.limits.maxBodyBytes)
      throw BackendException(BackendError::Make(ErrorCode::RequestTooLarge, "request body is too large",
                                                "{\"limit\":" + std::to_string(config_.limits.maxBodyBytes) + "}"));
    reply.body = Dispatch(ctx);
    reply.status = 200;
  } catch (const BackendException& e) {
    // Handlers are tried from top to bottom, so the one for std::exception must stay last or it
    // would take errors meant for those above it. It passes on nothing of the message.
    fail(e.error);
  } catch (const AmountOverflow& e) {
    fail(BackendError::Make(ErrorCode::InvalidRequest, std::string(e.what()) + " (" + std::to_string(kMaxAmount) + ")",
                            "{\"limit\":" + std::to_string(kMaxAmount) + "}"));
  } catch (const SqlError&) {
    // The database's own message may quote stored values; it stays out of the answer and the log.
    metrics_.DatabaseError();
    fail(BackendError::Make(ErrorCode::InternalError, "storage failure"));
    // Replaces the name that `fail` has just set, so the log tells a storage failure from other
    // internal errors while the client gets the general one.
    errorName = "InternalError(storage)";
  } catch (const std::exception&) {
    fail(BackendError::Make(ErrorCode::InternalError, "internal error"));
  }
  const auto us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
  // The index is the distance of `op` from the start of the operation table, so FindOperation must
  // return a pointer into that table. The last of the 32 slots is kNoOperation, so the table may
  // hold at most 31 entries before one of them shares its counters with unknown paths.
  metrics_.Request(ctx.op ? static_cast<std::size_t>(ctx.op - Operations().data()) : BackendMetrics::kNoOperation,
                   reply.status, us);
  if (log_) {
    // The path is taken from the operation table, not from the call, so text sent by a client does
    // not get into the log.
    std::string line = ctx.op ? std::string(ctx.op->path) : std::string("(unknown)");
    line += ' ';
    line += std::to_string(reply.status);
    if (!errorName.empty()) {
      line += ' ';
      line += errorName;
    }
    line += ' ';
    line += std::to_string(us);
    line += "us";
    log_(line);
  }
  return reply;
}

template <class F>
void BackendService::Transact(F&& work) {
  // `work` must give the same result if it is run again: Login repeats its transaction after a
  // constraint error. Work that appends to an outer variable therefore clears it first, and other
  // results are assigned whole.
  store_.database().Transact([&](SqlTransaction& tx) { work(tx); });
}

template <class F>
void BackendService::WithSession(Context& ctx, F&& work) {
  // A missing or oversized ticket is refused before it is hashed and before a transaction is
  // opened.
  const BackendCall& call = ctx.call;
  if (call.sessionTicket.empty() || call.sessionTicket.size() > kMaxIdBytes)
    Throw(ErrorCode::InvalidSessionTicket, "session ticket missing or invalid");
  // The label "ticket" has to match the one used in Login and ServerAuthenticateSessionTicket, or
  // tickets issued there would not be found here.
  const std::string ticketHash = hash_.Of("ticket", call.sessionTicket);
  Transact([&](SqlTransaction& tx) {
    // The lookup shares the transaction with `work`, and the context is filled before `work`
    // starts, so `work` can use ctx.playerId. An error thrown by `work` can only surface once the
    // ticket has been accepted.
    const auto session = store_.FindSession(tx, ticketHash, ctx.now);
    if (!session) Throw(ErrorCode::InvalidSessionTicket, "session ticket unknown or expired");
    ctx.playerId = session->playerId;
    ctx.sessionExpires = session->expiresAt;
    work(tx);
  });
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out an
// operation added without a case. The throw after it answers a value that matches none.
std::string BackendService::Dispatch(Context& ctx) {
  // clang-format off
  switch (ctx.op->op) {
    case Operation::LoginWithCustomId: return LoginWithCustomId(ctx);
    case Operation::LoginWithSignIn: return LoginWithSignIn(ctx);
    case Operation::LinkSignInAccount: return LinkSignInAccount(ctx);
    case Operation::UpdateDisplayName: return UpdateDisplayName(ctx);
    case Operation::GetCatalogItems: return GetCatalogItems(ctx);
    case Operation::GetServerTime: return GetServerTime(ctx);
    case Operation::ServerGetServerTime: return ServerGetServerTime(ctx);
    case Operation::GetUserInventory: return GetUserInventory(ctx);
    case Operation::PurchaseItem: return PurchaseItem(ctx);
    case Operation::UpdatePlayerStatistics: return UpdatePlayerStatistics(ctx);
    case Operation::GetLeaderboard: return GetLeaderboard(ctx);
    case Operation::GetLeaderboardAroundPlayer: return GetLeaderboardAroundPlayer(ctx);
    case Operation::ValidateSession: return ValidateSession(ctx);
    case Operation::RedeemStoreReceipt: return RedeemStoreReceipt(ctx);
    case Operation::ServerAuthenticateSessionTicket: return ServerAuthenticateSessionTicket(ctx);
    case Operation::ServerAddUserVirtualCurrency: return ServerAddUserVirtualCurrency(ctx);
  }
  // clang-format on
  Throw(ErrorCode::UnknownOperation, "no such operation");
}

// --- steps several operations share ---

std::string BackendService::TimeResult(const Context& ctx) const {
  // All three forms come from the one ctx.now, so they name the same instant.
  GetServerTimeResult r;
  r.unixMicros = ctx.now;
  r.ticks = UnixMicrosToTicks(ctx.now);
  r.time = FormatIsoTime(ctx.now);
  return EncodeBody(r);
}

StatisticKey BackendService::StatisticKeyOf(const Context& ctx, const std::string& name) const {
  // Only configured statistics exist; a client cannot create one by naming it. The message repeats
  // at most 64 bytes of the requested name, which keeps an overlong one out of the reply.
  auto it = config_.statistics.find(name);
  if (it == config_.statistics.end()) Throw(ErrorCode::StatisticNotFound, "no statistic named " + name.substr(0, 64));
  // Monthly statistics get the UTC month of the call as their period, so a new month starts with a
  // fresh key and old values stay under theirs. The others use period 0 throughout.
  return StatisticKey{name, it->second.monthly ? UtcMonthOf(ctx.now) : 0};
}

// Fills just the parts the client asked for and leaves the rest unset. It runs inside the login's
// transaction, after the account was found or created, so a new player's first reply already shows
// that account.
InfoResultPayload BackendService::Payload(SqlTransaction& tx, const Context& ctx, std::int64_t playerId,
                                          const InfoRequestParameters& info, const BackendStore::LoginOutcome& known) {
  InfoResultPayload p;
  std::optional<StoredPlayer> player = known.player;
  // The row is read only if the login did not bring it along and a part that needs it was
  // requested. If there is still no row, profile and balance are left out.
  if (!player && (info.getPlayerProfile || info.getUserVirtualCurrency)) player = store_.FindPlayer(tx, playerId);
  if (info.getPlayerProfile && player)
    p.playerProfile = PlayerProfile{FormatPlayerId(playerId), player->displayName, player->createdAt};
  if (info.getUserVirtualCurrency && player)
    p.userVirtualCurrency = std::map<std::string, std::int64_t>{{config_.currency, player->balance}};
  if (info.getUserInventory) {
    // Created before the loop, so a player who owns nothing gets an empty list and not a missing
    // field. The statistics below do the same.
    p.userInventory.emplace();
    for (const auto& item : known.inventory ? *known.inventory : store_.Inventory(tx, playerId))
      p.userInventory->push_back(ToInstance(item));
  }
  if (info.getPlayerStatistics) {
    std::vector<StatisticKey> keys;
    // Each configured statistic is asked for under its current period, so monthly ones report this
    // month's value only.
    for (const auto& [name, s] : config_.statistics) keys.push_back(StatisticKeyOf(ctx, name));
    p.playerStatistics.emplace();
    for (const auto& [key, value] : store_.Statistics(tx, playerId, keys))
      p.playerStatistics->push_back(StatisticValue{key.name, value, key.period});
  }
  if (info.getTitleData) p.titleData = config_.titleData;
  return p;
}

std::string BackendService::Login(Context& ctx, IdentityKind kind, const std::string& keyHash, bool create,
                                  const InfoRequestParameters& info) {
  LoginResult r;
  // The plain ticket goes to the client and the store receives just its hash. Both are made
  // outside the loop, so a second attempt uses the same ticket.
  r.sessionTicket = SecretHash::NewTicket();
  // The lifetime is in seconds and the clock in microseconds: 3600 seconds add 3600000000.
  r.ticketExpires = ctx.now + config_.sessionLifetimeSeconds * 1000000;
  const std::string ticketHash = hash_.Of("ticket", r.sessionTicket);
  BackendStore::LoginOutcome outcome;
  // Two first logins of one id at once: the loser's insert hits the primary key, and its second
  // run finds the winner's account.
  for (int attempt = 0;; ++attempt) {
    try {
      Transact([&](SqlTransaction& tx) {
        outcome = store_.Login(tx, kind, keyHash, create, config_.initialBalance, ticketHash, ctx.now, r.ticketExpires,
                               config_.sessionsPerPlayer, info.getUserInventory);
        if (outcome.found) r.infoResultPayload = Payload(tx, ctx, outcome.playerId, info, outcome);
      });
      break;
    } catch (const SqlConstraintError&) {
      // One repeat is enough for the race described above; a constraint error on the second
      // attempt has another cause and is passed on.
      if (attempt == 1) throw;
    }
  }
  // Reached without an account only when `create` did not lead to one. The check stands outside
  // the transaction, which has ended normally by then.
  if (!outcome.found) Throw(ErrorCode::AccountNotFound, "no account for this login and none was to be created");
  r.playerId = FormatPlayerId(outcome.playerId);
  r.newlyCreated = outcome.created;
  return EncodeBody(r);
}

// Returns the hash under which a sign-in account is stored, the same for login and linking. Verify
// may use the code up, as the built-in provider does through its callback, so call this once per
// request and after the cheaper checks.
std::string BackendService::SignInSubject(const std::string& code) {
  CheckLength(code, kMaxCodeBytes, "serverAuthCode");
  const auto identity = signIn_->Verify(code);
  if (!identity) Throw(ErrorCode::InvalidSignInCode, "sign-in code is invalid, expired or used");
  return hash_.Of("signin", identity->subject);
}

// The period is sent as the board's version: 0 for a lasting statistic, the month for a monthly
// one.
std::string BackendService::Ranks(const std::vector<StoredRank>& entries, std::int64_t period) {
  GetLeaderboardResult r;
  r.version = period;
  for (const auto& e : entries)
    r.leaderboard.push_back(LeaderboardEntry{FormatPlayerId(e.playerId), e.displayName, e.value, e.position});
  return EncodeBody(r);
}

// --- the operations, in the order of Operation ---

std::string BackendService::LoginWithCustomId(Context& ctx) {
  const auto req = DecodeBody<LoginWithCustomIdRequest>(ctx.call.body);
  if (req.titleId != config_.titleId) Throw(ErrorCode::TitleMismatch, "unknown title id");
  CheckLength(req.customId, kMaxIdBytes, "customId");
  // The label "custom" keeps these hashes apart from the "signin" and "ticket" ones even when the
  // text is equal.
  return Login(ctx, IdentityKind::CustomId, hash_.Of("custom", req.customId), req.createAccount,
               req.infoRequestParameters);
}

std::string BackendService::LoginWithSignIn(Context& ctx) {
  const auto req = DecodeBody<LoginWithSignInRequest>(ctx.call.body);
  // Checked before SignInSubject, so a request for the wrong title does not cost the player a
  // one-time code.
  if (req.titleId != config_.titleId) Throw(ErrorCode::TitleMismatch, "unknown title id");
  return Login(ctx, IdentityKind::SignIn, SignInSubject(req.serverAuthCode), req.createAccount,
               req.infoRequestParameters);
}

std::string BackendService::LinkSignInAccount(Context& ctx) {
  const auto req = DecodeBody<LinkSignInAccountRequest>(ctx.call.body);
  // The ticket is checked before a code is spent on it.
  WithSession(ctx, [](SqlTransaction&) {});
  const std::string subject = SignInSubject(req.serverAuthCode);
  BackendStore::LinkOutcome outcome = BackendStore::LinkOutcome::Linked;
  // The ticket is checked again because the code was verified between the two transactions, and
  // the session may have ended meanwhile. Only this second transaction writes the link.
  WithSession(ctx, [&](SqlTransaction& tx) {
    outcome = store_.Link(tx, ctx.playerId, IdentityKind::SignIn, subject, req.forceLink);
  });
  // The outcome is turned into an error after the transaction, so a refusal by the store is not
  // raised inside it.
  switch (outcome) {
    case BackendStore::LinkOutcome::Linked:
      break;
    case BackendStore::LinkOutcome::ClaimedByOther:
      Throw(ErrorCode::LinkedAccountAlreadyClaimed, "this sign-in account belongs to another player");
    case BackendStore::LinkOutcome::AlreadyLinkedOther:
      Throw(ErrorCode::AccountAlreadyLinked, "this player is linked to another sign-in account");
  }
  return EncodeBody(LinkSignInAccountResult{});
}

std::string BackendService::UpdateDisplayName(Context& ctx) {
  const auto req = DecodeBody<UpdateDisplayNameRequest>(ctx.call.body);
  const auto name = DisplayName::Make(req.displayName);
  if (!name)
    Throw(ErrorCode::InvalidName,
          "display names have 3 to 25 characters, at least one letter or digit, and no invisible characters");
  // Two ways lead to "taken": the store reports it by returning false, or a constraint stops the
  // write. Both give the client the same answer.
  bool set = false;
  try {
    WithSession(ctx, [&](SqlTransaction& tx) { set = store_.SetDisplayName(tx, ctx.playerId, name->text, name->key); });
  } catch (const SqlConstraintError&) {
    set = false;  // taken by a concurrent rename between the check and the write
  }
  if (!set) Throw(ErrorCode::NameNotAvailable, "this display name is taken");
  return EncodeBody(UpdateDisplayNameResult{name->text});
}

std::string BackendService::GetCatalogItems(Context& ctx) {
  const auto req = DecodeBody<GetCatalogItemsRequest>(ctx.call.body);
  // The catalog comes from the configuration, not from storage; this empty transaction is there to
  // demand a valid ticket before anything about catalogs is told.
  WithSession(ctx, [](SqlTransaction&) {});
  auto it = config_.catalogs.find(req.catalogVersion);
  if (it == config_.catalogs.end()) Throw(ErrorCode::CatalogNotFound, "no such catalog version");
  GetCatalogItemsResult r;
  for (const auto& e : it->second)
    r.catalog.push_back(
        CatalogItem{e.itemId, e.itemClass, req.catalogVersion, e.displayName, {{config_.currency, e.price}}});
  return EncodeBody(r);
}

std::string BackendService::GetServerTime(Context& ctx) {
  // The result is dropped; decoding serves only to refuse a body that does not decode.
  DecodeBody<GetServerTimeRequest>(ctx.call.body);
  WithSession(ctx, [](SqlTransaction&) {});
  return TimeResult(ctx);
}

// Asks for no session ticket. Like the other Server methods it relies on Handle's credential
// check, which applies only to operations whose access is Access::Server.
std::string BackendService::ServerGetServerTime(Context& ctx) {
  DecodeBody<GetServerTimeRequest>(ctx.call.body);
  return TimeResult(ctx);
}

std::string BackendService::GetUserInventory(Context& ctx) {
  DecodeBody<GetUserInventoryRequest>(ctx.call.body);
  GetUserInventoryResult r;
  WithSession(ctx, [&](SqlTransaction& tx) {
    // Starts from an empty list, so that running this work again does not list the items twice.
    // Items and balance are read in one transaction.
    r.inventory.clear();
    for (const auto& item : store_.Inventory(tx, ctx.playerId)) r.inventory.push_back(ToInstance(item));
    const auto player = store_.FindPlayer(tx, ctx.playerId);
    r.virtualCurrency[config_.currency] = player ? player->balance : 0;
  });
  return EncodeBody(r);
}

std::string BackendService::PurchaseItem(Context& ctx) {
  const auto req = DecodeBody<PurchaseItemRequest>(ctx.call.body);
  BackendStore::PurchaseOrder order;
  // Everything the catalog decides is settled before the ticket is looked up in storage.
  auto settle = [&] {
    // Asked separately so that an unknown catalog and an unknown item get different errors.
    if (!config_.catalogs.count(req.catalogVersion)) Throw(ErrorCode::CatalogNotFound, "no such catalog version");
    const CatalogEntry* item = config_.FindItem(req.catalogVersion, req.itemId);
    if (!item) Throw(ErrorCode::ItemNotFound, "no such item in the catalog");
    if (req.virtualCurrency != config_.currency)
      Throw(ErrorCode::WrongCurrency, "the item is not sold for this currency");
    // The client sends the price it showed the player, and nothing is sold at another one. The
    // reply carries the current price, so the client can correct its display.
    if (req.price != item->price)
      throw BackendException(BackendError::Make(ErrorCode::PriceMismatch, "the price differs from the catalog price",
                                                "{\"price\":" + std::to_string(item->price) + "}"));
    order = {item->itemId, item->itemClass, req.catalogVersion, config_.currency, item->price};
    // The gift is an ordinary catalog entry whose item class holds the coin amount as text: "250"
    // grants 250 coins. It is marked as not kept. An hour is 3600e6 microseconds, so with an
    // interval of 24 hours the time passed on lies 86400000000 before now.
    if (item->itemId == config_.giftItemId) {
      const auto coins = ParseCoins(item->itemClass);
      if (!coins) Throw(ErrorCode::InternalError, "gift item has no coin amount");
      order.grant = *coins;
      order.keep = false;
      order.giftNotAfter = ctx.now - static_cast<std::int64_t>(config_.GiftIntervalHours() * 3600e6);
    }
  };
  // A bad ticket is the answer before a refused order, in the one transaction of the call.
  const auto refusal = Refusal(settle);
  BackendStore::PurchaseOutcome outcome;
  WithSession(ctx, [&](SqlTransaction& tx) {
    // WithSession has accepted the ticket by now. `order` is complete only if there was no
    // refusal, so this must come before the purchase.
    if (refusal) throw *refusal;
    outcome = store_.Purchase(tx, ctx.playerId, order, ctx.now);
  });
  switch (outcome.status) {
    case BackendStore::PurchaseStatus::Ok:
      break;
    case BackendStore::PurchaseStatus::InsufficientFunds:
      Throw(ErrorCode::InsufficientFunds, "insufficient funds");
    case BackendStore::PurchaseStatus::GiftNotReady:
      Throw(ErrorCode::GiftNotReady, "the gift is not ready yet");
    case BackendStore::PurchaseStatus::NoPlayer:
      Throw(ErrorCode::AccountNotFound, "account not found");
  }
  PurchaseItemResult r;
  r.items.push_back(ToInstance(outcome.item));
  r.balance = outcome.balance;
  return EncodeBody(r);
}

std::string BackendService::UpdatePlayerStatistics(Context& ctx) {
  const auto req = DecodeBody<UpdatePlayerStatisticsRequest>(ctx.call.body);
  if (req.statistics.size() > kMaxStatisticsPerUpdate) Throw(ErrorCode::InvalidRequest, "too many statistics");
  std::vector<BackendStore::StatisticDelta> deltas;
  // Every entry is checked before AddStatistics is called once for all of them, so one bad value
  // or unknown name refuses the whole update. The values are amounts to add, not new totals.
  WithSession(ctx, [&](SqlTransaction& tx) {
    deltas.clear();
    for (const auto& s : req.statistics) {
      if (s.value < 0 || s.value > config_.limits.maxStatisticValue)
        throw BackendException(
            BackendError::Make(ErrorCode::InvalidRequest, "statistic value out of range",
                               "{\"min\":0,\"max\":" + std::to_string(config_.limits.maxStatisticValue) + "}"));
      deltas.push_back({StatisticKeyOf(ctx, s.statisticName), s.value});
    }
    store_.AddStatistics(tx, ctx.playerId, deltas, ctx.now);
  });
  return EncodeBody(UpdatePlayerStatisticsResult{});
}

std::string BackendService::GetLeaderboard(Context& ctx) {
  const auto req = DecodeBody<GetLeaderboardRequest>(ctx.call.body);
  std::vector<StoredRank> entries;
  // Declared outside the work because its period is needed for the reply after the transaction.
  StatisticKey key;
  WithSession(ctx, [&](SqlTransaction& tx) {
    key = StatisticKeyOf(ctx, req.statisticName);
    if (req.startPosition < 0 || req.maxResultsCount < 1) Throw(ErrorCode::InvalidRequest, "bad leaderboard range");
    // A request above the configured maximum is shortened, not refused: with a limit of 100,
    // asking for 500 returns at most 100 entries.
    entries = store_.Leaderboard(tx, key, req.startPosition,
                                 std::min(req.maxResultsCount, config_.limits.maxLeaderboardResults));
  });
  return Ranks(entries, key.period);
}

std::string BackendService::GetLeaderboardAroundPlayer(Context& ctx) {
  const auto req = DecodeBody<GetLeaderboardAroundPlayerRequest>(ctx.call.body);
  std::vector<StoredRank> entries;
  StatisticKey key;
  WithSession(ctx, [&](SqlTransaction& tx) {
    key = StatisticKeyOf(ctx, req.statisticName);
    if (req.maxResultsCount < 1) Throw(ErrorCode::InvalidRequest, "bad leaderboard range");
    // The player is the one the ticket belongs to; the request cannot name another.
    entries = store_.LeaderboardAround(tx, key, ctx.playerId,
                                       std::min(req.maxResultsCount, config_.limits.maxLeaderboardResults));
  });
  return Ranks(entries, key.period);
}

std::string BackendService::ValidateSession(Context& ctx) {
  DecodeBody<ValidateSessionRequest>(ctx.call.body);
  WithSession(ctx, [](SqlTransaction&) {});
  // Both values were put into the context by WithSession, so the empty work above is enough.
  return EncodeBody(ValidateSessionResult{FormatPlayerId(ctx.playerId), ctx.sessionExpires});
}

std::string BackendService::RedeemStoreReceipt(Context& ctx) {
  const auto req = DecodeBody<RedeemStoreReceiptRequest>(ctx.call.body);
  std::optional<StoreReceiptPayload> receipt;
  std::int64_t coins = 0;
  // The checks build on each other: lengths come before the signature is computed, and fields of
  // the receipt are read only once the signature holds. The coins come from the configured product
  // table, so the receipt decides which product was bought but not what it is worth.
  const auto refusal = Refusal([&] {
    CheckLength(req.receipt, kMaxReceiptBytes, "receipt");
    CheckLength(req.signature, kMaxCodeBytes, "signature");
    if (config_.secrets.storePublicKey.empty())
      Throw(ErrorCode::InvalidReceipt, "store receipts are not accepted here");
    receipt = StoreReceipt::Verify(config_.secrets.storePublicKey, req.receipt, req.signature);
    if (!receipt) Throw(ErrorCode::InvalidReceipt, "the receipt's signature does not check out");
    if (receipt->sandbox && !config_.sandbox)
      Throw(ErrorCode::InvalidReceipt, "sandbox receipts are not accepted here");
    auto product = config_.storeProducts.find(receipt->productId);
    if (product == config_.storeProducts.end()) Throw(ErrorCode::ProductNotFound, "unknown store product");
    CheckLength(receipt->orderId, kMaxIdBytes, "orderId");
    coins = product->second;
  });
  BackendStore::RedeemOutcome outcome;
  WithSession(ctx, [&](SqlTransaction& tx) {
    if (refusal) throw *refusal;
    // `receipt` may be dereferenced here and below, because with no refusal it has been set.
    outcome = store_.Redeem(tx, ctx.playerId, receipt->orderId, receipt->productId, coins, ctx.now);
  });
  // A repeated order is an error for the client, not a second success, and the reply then carries
  // no balance.
  if (outcome.status == BackendStore::RedeemStatus::Replay)
    Throw(ErrorCode::ReceiptAlreadyRedeemed, "this order was redeemed before");
  if (outcome.status == BackendStore::RedeemStatus::NoPlayer) Throw(ErrorCode::AccountNotFound, "account not found");
  return EncodeBody(RedeemStoreReceiptResult{receipt->orderId, receipt->productId, coins, outcome.balance});
}

// Lets a game server ask whose ticket a client has shown it. The ticket is in the body, not in the
// call's own ticket field, so this looks it up directly and leaves the context's player unset.
std::string BackendService::ServerAuthenticateSessionTicket(Context& ctx) {
  const auto req = DecodeBody<AuthenticateSessionTicketRequest>(ctx.call.body);
  CheckLength(req.sessionTicket, kMaxIdBytes, "sessionTicket");
  std::optional<BackendStore::Session> session;
  Transact(
      [&](SqlTransaction& tx) { session = store_.FindSession(tx, hash_.Of("ticket", req.sessionTicket), ctx.now); });
  if (!session) Throw(ErrorCode::InvalidSessionTicket, "session ticket unknown or expired");
  return EncodeBody(AuthenticateSessionTicketResult{FormatPlayerId(session->playerId), session->expiresAt});
}

std::string BackendService::ServerAddUserVirtualCurrency(Context& ctx) {
  const auto req = DecodeBody<AddUserVirtualCurrencyRequest>(ctx.call.body);
  if (req.virtualCurrency != config_.currency) Throw(ErrorCode::WrongCurrency, "unknown currency");
  // The lower bound of 1 also rules out taking coins away with a negative amount.
  if (req.amount < 1 || req.amount > config_.limits.maxCurrencyGrant)
    throw BackendException(
        BackendError::Make(ErrorCode::InvalidRequest, "amount out of range",
                           "{\"min\":1,\"max\":" + std::to_string(config_.limits.maxCurrencyGrant) + "}"));
  // A malformed id gets the same answer as an id without an account, so callers have one case to
  // handle.
  const auto id = ParsePlayerId(req.playerId);
  if (!id) Throw(ErrorCode::AccountNotFound, "account not found");
  std::optional<std::int64_t> balance;
  Transact([&](SqlTransaction& tx) { balance = store_.AddCurrency(tx, *id, req.amount, "grant", ctx.now); });
  if (!balance) Throw(ErrorCode::AccountNotFound, "account not found");
  return EncodeBody(AddUserVirtualCurrencyResult{req.playerId, config_.currency, req.amount, *balance});
}

}  // namespace server::backend
