#include "combat/LadderScript.hpp"

#include "engine/GameObject.hpp"

// Awake as well as Start: a player who stands in the volume when it appears meets it before its Start.
void LadderScript::Awake() { thisT = &transform(); }

void LadderScript::Start() { thisT = &transform(); }
