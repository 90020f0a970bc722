/*
 * Sends one web request when the component starts, waits for the answer in a coroutine, and
 * spreads the parsed result over the text fields. Failures end up as a message in textState, and
 * each text field may be absent.
 */
#include "launcher/Locating.hpp"

#include <nlohmann/json.hpp>

#include "engine/App.hpp"
#include "engine/WebRequest.hpp"
#include "engine/ui/Text.hpp"

bool Country::FromJson(const std::string& text, Country& out) {
  // With exceptions switched off, malformed text gives a discarded value, which fails the object
  // test; `out` is then left untouched.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return false;
  auto get = [&j](const char* key) {
    auto it = j.find(key);
    // The type is tested first because get<std::string> throws on other types; a numeric "lat"
    // therefore gives an empty string.
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  // Filled by position, so this order must match the member order in Country.
  out = Country{
      get("businessName"), get("businessWebsite"), get("city"),  get("continent"), get("country"), get("countryCode"),
      get("ipName"),       get("ipType"),          get("isp"),   get("lat"),       get("lon"),     get("org"),
      get("query"),        get("region"),          get("status")};
  return true;
}

void Locating::Start() {
  if (textState) textState->text.clear();
  StartTask(kDetectCountry, DetectCountry());
}

engine::Task Locating::DetectCountry() {
  // Shared with the callback, so the result outlives the coroutine if the answer comes late.
  auto result = std::make_shared<engine::WebResult>();
  engine::WebRequest::Get(app(), serviceUrl, [result](const engine::WebResult& r) {
    *result = r;
    // Set after the copy, which would otherwise overwrite it; the wait below depends on it.
    result->isDone = true;
  });
  // A plain pointer in the awaited condition: a shared_ptr captured in a co_await temporary is
  // released twice by GCC's coroutine lowering.
  const engine::WebResult* done = result.get();
  co_await engine::Until([done] { return done->isDone; });
  if (textState) textState->text = "Locating...";
  if (result->isNetworkError) {
    if (textState) textState->text = "error : " + result->error;
  } else if (result->isDone) {
    Country country;
    if (!Country::FromJson(result->text, country)) {
      // Not the JSON object the service promises: say so instead of showing blanks.
      if (textState) textState->text = "error : the answer is not a JSON object";
      co_return;
    }
    if (textState) textState->text.clear();
    if (textContinent) textContinent->text = country.continent;
    if (textCity) textCity->text = country.city;
    if (textCountry) textCountry->text = country.country;
  }
}
