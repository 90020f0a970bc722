#pragma once
// The in-match scoreboard window on the round controller's object; the round controller enables it
// exactly while its showScoreBoard flag is set. The board's drawing and team buttons come with the
// scoreboard itself.
#include "engine/Component.hpp"

class Scoreboard : public engine::Component {};
