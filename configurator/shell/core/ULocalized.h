#pragma once
// A window that takes its texts from the text table.
class TLocalized {
  public:
    virtual ~TLocalized() = default;
    virtual void Set_Lang() = 0;
};
