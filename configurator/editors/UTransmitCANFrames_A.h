#pragma once
// The frames the converter transmits (TCobDef.xml).
#include "UCAN_Frames_Table.h"

class TFTransmitCANFrames_A : public TCAN_Frames_Table {
    Q_OBJECT
  public:
    explicit TFTransmitCANFrames_A(QWidget* parent = nullptr);
};
