#pragma once
// Modbus registers filled from the bytes of received frames (RInfoCob.xml).
#include "UCAN_Map_Editor.h"

class TFDefineRecCAN : public TCAN_Map_Editor {
    Q_OBJECT
  public:
    explicit TFDefineRecCAN(QWidget* parent = nullptr);
};
