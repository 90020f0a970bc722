#include "server/backend/EmbeddedBackend.hpp"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "protocol/backend/StoreReceipt.hpp"

namespace server::backend {

namespace {

struct Secrets {
    std::string serverCredential, signInSecret, storePublicKey, storeSecretKey, idPepper;
};

Secrets LoadOrMakeSecrets(const std::filesystem::path& file) {
    Secrets s;
    if (std::ifstream in(file); in) {
        std::stringstream text;
        text << in.rdbuf();
        const auto j = nlohmann::json::parse(text.str(), nullptr, false);
        auto get = [&](const char* key) { return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : ""; };
        s = {get("serverCredential"), get("signInSecret"), get("storePublicKey"), get("storeSecretKey"), get("idPepper")};
        if (!s.signInSecret.empty() && !s.storePublicKey.empty() && !s.idPepper.empty()) return s;
    }
    const auto keys = protocol::backend::StoreReceipt::GenerateKeyPair();
    s = {SecretHash::NewTicket(), SecretHash::NewTicket(), keys.publicKey, keys.secretKey, SecretHash::NewTicket()};
    const nlohmann::json j = {{"serverCredential", s.serverCredential}, {"signInSecret", s.signInSecret},
                              {"storePublicKey", s.storePublicKey},     {"storeSecretKey", s.storeSecretKey},
                              {"idPepper", s.idPepper}};
    const auto temp = file.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write " + temp);
        ::chmod(temp.c_str(), 0600);
        out << j.dump(2);
    }
    std::filesystem::rename(temp, file);
    return s;
}

}  // namespace

EmbeddedBackend EmbeddedBackend::Open(const std::string& configPath, const std::filesystem::path& dataFolder, BackendClock clock) {
    std::filesystem::create_directories(dataFolder);
    auto config = BackendConfig::Load(configPath);
    const Secrets s = LoadOrMakeSecrets(dataFolder / "backend-secrets.json");
    config.secrets = {s.serverCredential, s.signInSecret, s.storePublicKey, s.idPepper};
    // One player on this machine: no need to throttle it.
    config.limits.ratePerSecond = 1e9;
    config.limits.rateBurst = 1e9;
    EmbeddedBackend out;
    out.signInSecret = s.signInSecret;
    out.storeSecretKey = s.storeSecretKey;
    out.service = std::make_shared<BackendService>(std::move(config), OpenSqliteDatabase((dataFolder / "backend.db").string()),
                                                   std::move(clock));
    return out;
}

}  // namespace server::backend
