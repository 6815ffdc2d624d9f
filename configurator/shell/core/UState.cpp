/*
 * Holds the one process-wide state object and builds project file paths by plain text joins.
 */
#include "UState.h"

#include "Platform.h"

TKolvex_State Kolvex;

std::string Path_Join(const std::string& a, const std::string& b) {
    return a + platform::Path_Sep + b;
}

// Call again after Dir_Project changes: the stored paths are copies and do not follow it.
void Set_Files(TKolvex_State& s) {
    s.File_ParGen = Path_Join(s.Dir_Project, Name_ParGen);
    s.File_Receive_NMEA = Path_Join(s.Dir_Project, "Receive_NMEA_2000_Frames.xml");
    s.File_Transmit_NMEA = Path_Join(s.Dir_Project, "Transmit_NMEA_2000_Frames.xml");
    s.File_RCobDef = Path_Join(s.Dir_Project, Name_RCobDef);
    s.File_TCobDef = Path_Join(s.Dir_Project, Name_TCobDef);
    s.File_RInfoCob = Path_Join(s.Dir_Project, Name_RInfoCob);
    s.File_TInfoCob = Path_Join(s.Dir_Project, Name_TInfoCob);
}
