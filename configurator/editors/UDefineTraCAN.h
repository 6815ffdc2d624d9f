#pragma once
// Modbus registers whose bytes are sent in transmitted frames (TInfoCob.xml).
#include "UCAN_Map_Editor.h"

class TFDefineTraCAN : public TCAN_Map_Editor {
    Q_OBJECT
  public:
    explicit TFDefineTraCAN(QWidget* parent = nullptr);
};
