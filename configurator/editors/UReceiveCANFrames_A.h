#pragma once
// The frames the converter receives (RCobDef.xml).
#include "UCAN_Frames_Table.h"

class TFReceiveCANFrames_A : public TCAN_Frames_Table {
    Q_OBJECT
  public:
    explicit TFReceiveCANFrames_A(QWidget* parent = nullptr);
};
