#pragma once
// One serialisation of a network view: the owner writes typed values in order, every other
// client reads them back in the same order. A read of the wrong type or past the end yields a
// default value and marks the stream bad (logged once by the client).
#include <cstddef>
#include <string>

#include "platform/rooms/RoomValues.hpp"

namespace platform {

class RoomStream {
 public:
  static RoomStream ForWriting() { return RoomStream(true, {}); }
  // Writes into `buffer` (emptied first): a buffer handed back each time keeps its capacity.
  static RoomStream ForWriting(ValueList buffer) {
    buffer.clear();
    return RoomStream(true, std::move(buffer));
  }
  static RoomStream ForReading(ValueList values) { return RoomStream(false, std::move(values)); }

  bool isWriting() const { return writing_; }
  bool isReading() const { return !writing_; }

  template <class T>
  void Write(const T& value) {
    if (writing_) values_.push_back(ToValue(value));
  }
  template <class T>
  T Read() {
    T out{};
    if (writing_ || next_ >= values_.size() || !FromValue(values_[next_], out)) {
      if (!bad_) badIndex_ = next_;
      bad_ = true;
      out = T{};
    }
    ++next_;
    return out;
  }
  // Writes `value` when writing, reads into it when reading.
  template <class T>
  void Serialize(T& value) {
    if (writing_)
      Write(value);
    else
      value = Read<T>();
  }

  size_t count() const { return values_.size(); }
  const ValueList& values() const { return values_; }
  ValueList TakeValues() { return std::move(values_); }
  bool bad() const { return bad_; }
  size_t badIndex() const { return badIndex_; }

 private:
  RoomStream(bool writing, ValueList values) : writing_(writing), values_(std::move(values)) {}
  bool writing_;
  ValueList values_;
  size_t next_ = 0;
  bool bad_ = false;
  size_t badIndex_ = 0;
};

}  // namespace platform
