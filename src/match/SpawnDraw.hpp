#pragma once
// Which spawn point a spawn takes. Team modes draw from the team's own list and never take its
// last point; "FFA" draws over both lists at once, so the first and the last used point come half
// as often as the others and the very last point never. Pure, and tested with its table.
#include <cstddef>

namespace engine {
class Random;
}

struct SpawnDraw {
  // A point of one of the two lists: `list` 0 the first (team A) list, 1 the second; none when
  // the lists hold nothing to take.
  struct Pick {
    int list = -1;
    int index = -1;
    bool valid() const { return index >= 0; }
    bool operator==(const Pick&) const = default;
  };

  // "TDM" and "NORMAL": an index in [0, count - 1), so a list of one gives 0; none for an empty list.
  static int TeamIndex(int count, engine::Random& random);

  // "FFA": k = |n| with n drawn from [2 - N, N - 2), N the size of both lists together; k indexes
  // the first list and then the second. Fewer than two points make that range reversed, and its
  // draws would index past the lists: one point is then simply taken, none gives none.
  static Pick Ffa(int sizeA, int sizeB, engine::Random& random);

  // Where the combined index k lands.
  static Pick FfaPoint(int k, int sizeA, int sizeB);
};
