#pragma once
// Shows the player's continent, country and city as an IP-geolocation web service reports them.
// The service's address is configuration (serviceUrl, set by the scene from the client config);
// the answer influences nothing else.
#include <memory>
#include <string>

#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "engine/Task.hpp"

namespace engine::ui {
class Text;
}

// The geolocation answer; every field a string named as the service's JSON key.
struct Country {
  std::string businessName, businessWebsite, city, continent, country, countryCode, ipName, ipType, isp, lat, lon, org,
      query, region, status;
  // The fields of a JSON object; keys that are absent or not strings stay empty. Nothing for text
  // that is not a JSON object.
  static bool FromJson(const std::string& text, Country& out);
};

class Locating : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> textState, textContinent, textCountry, textCity;
  std::string serviceUrl;

  static constexpr const char* kDetectCountry = "DetectCountry";

  void Start() override;

 private:
  engine::Task DetectCountry();
};
