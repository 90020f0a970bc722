#include "hud/RoomUI.hpp"
