#pragma once
// The in-match options window on the round controller's object; the round controller enables it
// exactly while its showOptions flag is set. The window itself comes with the options layer.
#include "engine/Component.hpp"

class OptionsSettings : public engine::Component {};
