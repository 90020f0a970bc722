#include "engine/gui/StringPool.hpp"

#include <mutex>
#include <set>
#include <string>

namespace engine::gui {
namespace {

struct Pool {
  std::mutex mutex;
  std::set<std::string, std::less<>> strings;  // nodes never move: views into them stay valid
};

Pool& ThePool() {
  static Pool* pool = new Pool();  // never destroyed: views may outlive static teardown
  return *pool;
}

}  // namespace

std::string_view StringPool::Intern(std::string_view s) {
  if (s.empty()) return {};
  Pool& p = ThePool();
  std::lock_guard lock(p.mutex);
  auto it = p.strings.find(s);
  if (it == p.strings.end()) it = p.strings.emplace(s).first;
  return *it;
}

}  // namespace engine::gui
