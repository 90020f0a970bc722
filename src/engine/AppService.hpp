#pragma once
// A per-App platform facility stepped with the frame (room-service client, backend client, GUI,
// audio device, window). Hooks run in the order the services were added. Services outlive the
// scene objects: at shutdown the objects go first (their OnDestroy may still call a service),
// then the services in reverse order of addition.
namespace engine {

class AppService {
 public:
  virtual ~AppService() = default;
  virtual void OnMainThread() {}     // phase 1, after the posted callbacks
  virtual void OnInput() {}          // phase 2, after the input snapshot
  virtual void AfterFixedStep() {}   // phase 4, after each fixed step's physics
  virtual void AfterLateUpdate() {}  // phase 7
  virtual void OnDraw() {}           // phase 8
  virtual void OnEndOfFrame() {}     // phase 9, after the end-of-frame tasks
};

}  // namespace engine
