#include "account/Bridge.hpp"

#include "engine/App.hpp"

Bridge& Bridge::Get() { return engine::App::Current().Global<Bridge>(); }
