#include "combat/BuyMenu.hpp"
