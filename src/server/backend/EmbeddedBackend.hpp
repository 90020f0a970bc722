#pragma once
// The backend inside the game's own process (the embedded default): the title config of the
// assets, SQLite in the data folder, and secrets made once per data folder and kept there in
// "backend-secrets.json" (owner-only), so the in-process sign-in and store stand-ins can mint what
// this backend accepts.
#include <filesystem>
#include <memory>
#include <string>

#include "server/backend/BackendService.hpp"

namespace server::backend {

struct EmbeddedBackend {
  std::shared_ptr<BackendService> service;
  std::string signInSecret;    // for the desktop sign-in code issuer
  std::string storeSecretKey;  // for the desktop store's receipt signer (base64 Ed25519)

  // Throws std::runtime_error (bad config, unwritable folder) or SqlError.
  static EmbeddedBackend Open(const std::string& configPath, const std::filesystem::path& dataFolder,
                              BackendClock clock = SystemUnixMicros);
};

}  // namespace server::backend
