#pragma once
// The account session state of the process: one per App (Bridge::Get()).
class Bridge {
 public:
  static Bridge& Get();

  bool fullbanner = false;  // title data "banner_full": a full-width banner advert covers the top of the screen
};
