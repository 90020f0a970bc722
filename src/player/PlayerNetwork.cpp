#include "player/PlayerNetwork.hpp"
