// The order in which a GIF stores the rows of its picture: top to bottom,
// or in the four passes of an interlaced picture (every eighth row from 0,
// every eighth from 4, every fourth from 2, every second from 1).
#pragma once

#include <vector>

inline std::vector<int> gif_row_order(int h, bool interlaced) {
  std::vector<int> order;
  if (interlaced) {
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; pass++)
      for (int y = start[pass]; y < h; y += step[pass]) order.push_back(y);
  } else {
    for (int y = 0; y < h; y++) order.push_back(y);
  }
  return order;
}
