/*
 * Turns engine callbacks into text entries appended to a caller's list, each prefixed with the
 * recorder's id, so a test can compare the order in which hooks reached several components.
 */
#pragma once
// A component that writes every hook it receives into a shared list, for lifecycle tables.
#include <string>
#include <vector>

#include "engine/App.hpp"
#include "support/QuietConfig.hpp"

namespace testing_support {

class Recorder : public engine::Component {
 public:
  Recorder(std::vector<std::string>& out, std::string id) : out_(out), id_(std::move(id)) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnGUI() override { Note("OnGUI"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnSceneLoaded(int index) override { Note("OnSceneLoaded " + std::to_string(index)); }

 private:
  // Id "a" and hook "Update" give the entry "a.Update".
  void Note(const std::string& hook) { out_.push_back(id_ + "." + hook); }
  // Held by reference, so the list must outlive the component, whose OnDestroy still appends to
  // it.
  std::vector<std::string>& out_;
  std::string id_;
};

}  // namespace testing_support
