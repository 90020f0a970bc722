#pragma once
// The templates of what the weapons create: the planted bomb ("C4n"), the bomb box a dead carrier
// drops ("C4Box"), the hand grenade ("Grenade"), the flashbang ("Flash") and the explosion effect
// ("Explosion"). Thrown and dropped bodies are swept continuously so they cannot pass through walls.
namespace engine {
class App;
}

namespace content {

inline constexpr const char* kBombTemplate = "C4n";
inline constexpr const char* kBombBoxTemplate = "C4Box";
inline constexpr const char* kGrenadeTemplate = "Grenade";
inline constexpr const char* kFlashTemplate = "Flash";
inline constexpr const char* kExplosionTemplate = "Explosion";
// Bullet impact marks on concrete, metal and bodies.
inline constexpr const char* kConcreteImpactTemplate = "ConcreteImpact";
inline constexpr const char* kMetalImpactTemplate = "MetalImpact";
inline constexpr const char* kBloodImpactTemplate = "BloodImpact";

void RegisterThrowableTemplates(engine::App& app);

}  // namespace content
