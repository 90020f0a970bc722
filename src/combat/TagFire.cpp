/*
 * The countdown runs only under either tag, and expiry rearms it for the next.
 */
#include "combat/TagFire.hpp"

#include "engine/App.hpp"

void TagFire::Update() {
  if (!CompareTag("Counter") && !CompareTag("Teror")) return;
  timer -= app().time.deltaTime;
  if (timer < 0) {
    gameObject().SetTag("Null");
    timer = kShowSeconds;
    tagOn = true;
  }
}
