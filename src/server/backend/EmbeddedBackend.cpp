#include "server/backend/EmbeddedBackend.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "protocol/backend/StoreReceipt.hpp"

namespace server::backend {

namespace {

struct Secrets {
  std::string serverCredential, signInSecret, storePublicKey, storeSecretKey, idPepper;
};

// Makes the secrets only for a fresh data folder: once a database exists, its accounts are keyed
// by the id key in this file, and new secrets would cut every player off from his account.
Secrets LoadOrMakeSecrets(const std::filesystem::path& file, const std::filesystem::path& database) {
  Secrets s;
  if (std::ifstream in(file); in) {
    std::stringstream text;
    text << in.rdbuf();
    const auto j = nlohmann::json::parse(text.str(), nullptr, false);
    auto get = [&](const char* key) {
      return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : "";
    };
    s = {get("serverCredential"), get("signInSecret"), get("storePublicKey"), get("storeSecretKey"), get("idPepper")};
    if (!s.signInSecret.empty() && !s.storePublicKey.empty() && !s.idPepper.empty()) return s;
  }
  if (std::filesystem::exists(database))
    throw std::runtime_error(
        file.string() + " is missing or damaged while " + database.string() +
        " holds accounts keyed by it; restore the file (or move the database away to start afresh)");
  const auto keys = protocol::backend::StoreReceipt::GenerateKeyPair();
  s = {SecretHash::NewTicket(), SecretHash::NewTicket(), keys.publicKey, keys.secretKey, SecretHash::NewTicket()};
  const nlohmann::json j = {{"serverCredential", s.serverCredential},
                            {"signInSecret", s.signInSecret},
                            {"storePublicKey", s.storePublicKey},
                            {"storeSecretKey", s.storeSecretKey},
                            {"idPepper", s.idPepper}};
  const auto temp = file.string() + ".tmp";
  const std::string text = j.dump(2);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot write " + temp);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // On disk before the name points at it: a power cut must not leave an empty secrets file.
  const bool ok = done == text.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + temp);
  std::filesystem::rename(temp, file);
  return s;
}

}  // namespace

EmbeddedBackend EmbeddedBackend::Open(const std::string& configPath, const std::filesystem::path& dataFolder,
                                      BackendClock clock) {
  std::filesystem::create_directories(dataFolder);
  auto config = BackendConfig::Load(configPath);
  const Secrets s = LoadOrMakeSecrets(dataFolder / "backend-secrets.json", dataFolder / "backend.db");
  config.secrets = {s.serverCredential, s.signInSecret, s.storePublicKey, s.idPepper};
  // The desktop's sandbox store signs with the key made above, so its receipts are the only ones.
  config.sandbox = true;
  // One player on this machine: no need to throttle it.
  config.limits.ratePerSecond = 1e9;
  config.limits.rateBurst = 1e9;
  EmbeddedBackend out;
  out.signInSecret = s.signInSecret;
  out.storeSecretKey = s.storeSecretKey;
  out.service = std::make_shared<BackendService>(
      std::move(config), OpenSqliteDatabase((dataFolder / "backend.db").string()), std::move(clock));
  // No sweeper thread in the embedded core: one batch at each start keeps the file from growing.
  out.service->Sweep();
  return out;
}

}  // namespace server::backend
