#pragma once
// One line of an on-screen report list (action reports and the kill feed).
#include <string>

#include "engine/Math.hpp"

struct ActionReport {
  std::string leftText;
  std::string middleText;
  std::string rightText;
  engine::Color leftTextColor;
  engine::Color rightTextColor;
  float timer = 15;  // seconds left on screen

  ActionReport(std::string left, std::string middle, std::string right, float lr, float lg, float lb, float la,
               float rr, float rg, float rb, float ra, float time)
      : leftText(std::move(left)),
        middleText(std::move(middle)),
        rightText(std::move(right)),
        leftTextColor(lr, lg, lb, la),
        rightTextColor(rr, rg, rb, ra),
        timer(time) {}
};
