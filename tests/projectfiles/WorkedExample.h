/*
 * Fills a scratch project with known content, one function with small hand-written XML and one
 * with generated files at the limits of the tables. The small project is written as raw bytes, so
 * its exact text is fixed here, while the large one goes through the project's own writers. In
 * both, the frame tables come first in thought: a register map row refers to a frame by its
 * position in the table of the same direction, so tables and maps have to be changed together.
 */
#pragma once
// Project fixtures several test areas compile: the worked example of the bank
// formats and the largest project the editors can make.
#include "ProjectFixture.h"
#include "UProjectFiles.h"
#include "URegisterMap.h"

// Each direction has a single frame, and the NrPdo "1" of each map row means that first row. The
// receive row carries Cancel where the transmit row carries RTR.
inline void Put_Worked_Example(const TTemp_Project& p) {
    p.Put(Name_ParGen,
          "<GeneralParameter><BaudRateCAN>6</BaudRateCAN><TimeOut_Data>2</TimeOut_Data>"
          "<TO_ModReg>100</TO_ModReg><Write_CAN_on_Req>0</Write_CAN_on_Req>"
          "<Write_CAN_on_RTR>1</Write_CAN_on_RTR><Baud_Ser>7</Baud_Ser><Par_Ser>2</Par_Ser>"
          "<IDDev_Ser>5</IDDev_Ser><Cancel_Data>1</Cancel_Data><Can_Data_Inp_Reg>0"
          "</Can_Data_Inp_Reg></GeneralParameter><!--SW_VERSION = 2.004-->");
    p.Put(Name_RCobDef, "<COBID><row CobID=\"0x181\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\" "
                        "Cancel=\"Y\" Mnemonic=\"\"/></COBID><!--SW_VERSION = 2.004-->");
    p.Put(Name_TCobDef,
          "<COBID><row CobID=\"0x201\" Dimensin=\"4\" RTR=\"N\" "
          "Type=\"CAN 2.0B 29bits\" Mnemonic=\"\"/></COBID><!--SW_VERSION = 2.004-->");
    p.Put(Name_RInfoCob, "<RInfoCob><row Index=\"10\" NrPdo=\"1\" PosComp=\"18\"/></RInfoCob>"
                         "<!--SW_VERSION = 2.004-->");
    p.Put(Name_TInfoCob, "<TInfoCob><row Index=\"20\" NrPdo=\"1\" PosComp=\"3\" "
                         "Write_CAN_Frame=\"1\"/></TInfoCob>");
}

// 250 receive and 250 transmit frames of every kind, 2048 registers on each
// side (4096 in all) with every byte choice of their frames, sent on write or not.
inline void Put_Largest_Project(const TTemp_Project& p) {
    TProject_Files files = Project_Files(p.Folder());
    TParGen g;
    g.BaudRateCAN = "5";
    g.TimeOut_Data = "7";
    g.Write_CAN_on_Req = "1";
    g.Cancel_Data = "1";
    g.Par_Ser = "1";
    g.IDDev_Ser = "247";
    Write_ParGen(files.File_ParGen, g);
    // Runs on across both directions: receive takes 0 to 2047, transmit 2048 to 4095, so no
    // address is used twice.
    int address = 0;
    for (TDirection d : {TDirection::Receive, TDirection::Transmit}) {
        std::vector<TCob_Row> rows;
        for (int i = 0; i < Max_Frame_Rows; ++i) {
            const bool ext = i % 3 == 0;
            // Every third row is a 29-bit frame. The others go up to 0x100 + 249 = 0x1F9 at most,
            // well inside the 11-bit limit of 0x7FF, and no CobID repeats within a table.
            rows.push_back({ext ? std::to_string(0x18FF0000 + i) : std::to_string(0x100 + i),
                            std::to_string(1 + i % 8), ext ? Type_29_Bits : Type_11_Bits,
                            i % 2 ? "Y" : "N", i % 5 ? "N" : "Y", ""});
        }
        Write_Cob_File(d == TDirection::Receive ? files.File_RCobDef : files.File_TCobDef, d, rows);
        TLista_CAN_Frame frames = Frames_From_Rows(rows);
        // Registers are dealt out in turn: 2048 = 8 * 250 + 48, so the first 48 frames get nine
        // and the rest eight.
        for (int r = 0; r < 2048; ++r) {
            TCAN_Frame& f = frames[std::size_t(r % Max_Frame_Rows)];
            // The modulus is one more than the byte count, so a choice runs from 0 up to and
            // including the last byte; an 8-byte frame gets 0 to 8. Dividing by 7 makes the second
            // choice move more slowly than the first, which mixes the pairs.
            f.Lista_Mod_Reg.push_back({std::to_string(address++), r % (f.Num_Byte + 1),
                                       (r / 7) % (f.Num_Byte + 1), r % 2});
        }
        Save_Register_Map(d, d == TDirection::Receive ? files.File_RInfoCob : files.File_TInfoCob,
                          frames);
    }
}
