#include "UState.h"

#include "Platform.h"

TKolvex_State Kolvex;

std::string Path_Join(const std::string& a, const std::string& b) {
    return a + platform::Path_Sep + b;
}

void Set_Files(TKolvex_State& s) {
    s.File_ParGen = Path_Join(s.Dir_Project, "ParGen.xml");
    s.File_Receive_NMEA = Path_Join(s.Dir_Project, "Receive_NMEA_2000_Frames.xml");
    s.File_Transmit_NMEA = Path_Join(s.Dir_Project, "Transmit_NMEA_2000_Frames.xml");
    s.File_RCobDef = Path_Join(s.Dir_Project, "RCobDef.xml");
    s.File_TCobDef = Path_Join(s.Dir_Project, "TCobDef.xml");
    s.File_RInfoCob = Path_Join(s.Dir_Project, "RInfoCob.xml");
    s.File_TInfoCob = Path_Join(s.Dir_Project, "TInfoCob.xml");
}
