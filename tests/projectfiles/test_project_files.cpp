/*
 * Checks how the project's XML files are built, written, read back and saved, from exact bytes to
 * damaged or unreadable input. Builders are compared as strings. The file tests work in a
 * TTemp_Project: bytes are put there by hand or by a writer, then a reader gets the path, and both
 * its TRead_Result and the structure it filled are examined. The sample functions return fresh
 * values, so a test may alter its copy freely. Texts travel as stored; helpers turn them into list
 * positions or flags afterwards, with a default for what they cannot use.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <functional>

#include "ProjectFixture.h"
#include "UProjectFiles.h"

namespace {

// Follows the closing root tag with no line break between. The transmit map is the one case below
// whose expected text lacks it.
const char* const Comment = "<!--SW_VERSION = 2.004-->";

// Write_CAN_on_RTR and Can_Data_Inp_Reg are left unset, so the "0" expected for them comes from
// the defaults of TParGen. "$FF" and " 12" would come out changed if a writer turned the texts
// into numbers.
TParGen Sample_ParGen() {
    TParGen p;
    p.BaudRateCAN = "6";
    p.TimeOut_Data = "$FF";
    p.TO_ModReg = " 12";
    p.Write_CAN_on_Req = "1";
    p.Baud_Ser = "7";
    p.Par_Ser = "2";
    p.IDDev_Ser = "0x05";
    p.Cancel_Data = "1";
    return p;
}

// The fourth text is Cancel and the fifth RTR: the first row sets one, the second the other, so a
// writer that mixed them up would show. The mnemonic holds "&", "<" and ">" to exercise escaping.
std::vector<TCob_Row> Sample_Rows() {
    return {{"0x181", "8", "CAN 2.0A 11bits", "Y", "", "motor & <drive>"},
            {"$1FFFFFFF", " 4", "CAN 2.0B 29bits", "", "Y", ""}};
}

// In order: Index, NrPdo, PosComp and Write_CAN_Frame. The last one reaches the file in the
// transmit direction and is left out for receive.
std::vector<TInfo_Row> Sample_Info() {
    return {{"0x64", "1", "18", "1"}, {"7", "2", "0", "0"}};
}

} // namespace

// What each writer produces, byte for byte.
TEST(ProjectFiles, WritersProduceExactBytes) {
    // The call is held as a function so that writers with different arguments fit in one table; it
    // runs in the loop, not while the table is built.
    struct TCase {
        const char* what;
        std::function<std::string()> build;
        std::string expected;
    };
    // The direction decides more than the names: Cancel stands after Type in a receive row, RTR
    // before Type in a transmit row. ">" stays as it is while "&" and "<" are escaped. A table
    // without rows shrinks to a self-closing root.
    const TCase cases[] = {
        {"ParGen", [] { return Build_ParGen_Xml(Sample_ParGen()); },
         std::string(
             "<GeneralParameter><BaudRateCAN>6</BaudRateCAN><TimeOut_Data>$FF</TimeOut_Data>"
             "<TO_ModReg> 12</TO_ModReg><Write_CAN_on_Req>1</Write_CAN_on_Req>"
             "<Write_CAN_on_RTR>0</Write_CAN_on_RTR><Baud_Ser>7</Baud_Ser>"
             "<Par_Ser>2</Par_Ser><IDDev_Ser>0x05</IDDev_Ser><Cancel_Data>1</Cancel_Data>"
             "<Can_Data_Inp_Reg>0</Can_Data_Inp_Reg></GeneralParameter>") +
             Comment},
        {"receive frames", [] { return Build_Cob_Xml(TDirection::Receive, Sample_Rows()); },
         std::string(
             "<COBID><row CobID=\"0x181\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\" "
             "Cancel=\"Y\" Mnemonic=\"motor &amp; &lt;drive>\"/>"
             "<row CobID=\"$1FFFFFFF\" Dimensin=\" 4\" Type=\"CAN 2.0B 29bits\" Cancel=\"\" "
             "Mnemonic=\"\"/></COBID>") +
             Comment},
        {"transmit frames", [] { return Build_Cob_Xml(TDirection::Transmit, Sample_Rows()); },
         std::string("<COBID><row CobID=\"0x181\" Dimensin=\"8\" RTR=\"\" Type=\"CAN 2.0A 11bits\" "
                     "Mnemonic=\"motor &amp; &lt;drive>\"/>"
                     "<row CobID=\"$1FFFFFFF\" Dimensin=\" 4\" RTR=\"Y\" Type=\"CAN 2.0B 29bits\" "
                     "Mnemonic=\"\"/></COBID>") +
             Comment},
        {"empty frame table", [] { return Build_Cob_Xml(TDirection::Receive, {}); },
         std::string("<COBID/>") + Comment},
        {"receive map", [] { return Build_Info_Xml(TDirection::Receive, Sample_Info()); },
         std::string("<RInfoCob><row Index=\"0x64\" NrPdo=\"1\" PosComp=\"18\"/>"
                     "<row Index=\"7\" NrPdo=\"2\" PosComp=\"0\"/></RInfoCob>") +
             Comment},
        {"transmit map", [] { return Build_Info_Xml(TDirection::Transmit, Sample_Info()); },
         "<TInfoCob><row Index=\"0x64\" NrPdo=\"1\" PosComp=\"18\" Write_CAN_Frame=\"1\"/>"
         "<row Index=\"7\" NrPdo=\"2\" PosComp=\"0\" Write_CAN_Frame=\"0\"/></TInfoCob>"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.build(), c.expected) << c.what;
}

// A writer and its reader must agree on names and escaping. The exact bytes are pinned by the test
// above, so here the values alone are compared.
TEST(ProjectFiles, WhatIsWrittenReadsBackTheSame) {
    TTemp_Project p;
    ASSERT_TRUE(Write_ParGen(p.Path(Name_ParGen), Sample_ParGen()));
    TParGen g;
    EXPECT_EQ(Read_ParGen(p.Path(Name_ParGen), g).State, TFile_State::Read);
    // ParGen_Field and ParGen_Element_Names share one index, which lets a failure name the element
    // that differs.
    for (int i = 0; i < ParGen_Element_Count; ++i)
        EXPECT_EQ(ParGen_Field(g, i), ParGen_Field(Sample_ParGen(), i)) << ParGen_Element_Names[i];

    // Both directions use the same two file names, so the second pass also shows that a write
    // replaces what was there. The readers get no direction; they take whatever attributes the
    // file holds.
    for (TDirection dir : {TDirection::Receive, TDirection::Transmit}) {
        ASSERT_TRUE(Write_Cob_File(p.Path("cob.xml"), dir, Sample_Rows()));
        std::vector<TCob_Row> rows;
        Read_Cob_File(p.Path("cob.xml"), rows);
        std::vector<TCob_Row> expected = Sample_Rows();
        // The receive pass drops the "Y" in the second row's RTR, the transmit pass the "Y" in the
        // first row's Cancel.
        for (TCob_Row& r : expected)
            (dir == TDirection::Receive ? r.RTR : r.Cancel).clear(); // not in this file
        EXPECT_EQ(rows, expected);

        ASSERT_TRUE(Write_Info_File(p.Path("info.xml"), dir, Sample_Info()));
        std::vector<TInfo_Row> info;
        Read_Info_File(p.Path("info.xml"), info);
        expected.clear();
        std::vector<TInfo_Row> want = Sample_Info();
        // The field is reset, not set to empty text, because an attribute that is not in a map row
        // reads as absent, and the comparison tells the two apart.
        if (dir == TDirection::Receive)
            for (TInfo_Row& r : want)
                r.Write_CAN_Frame.reset();
        EXPECT_EQ(info, want);
    }
}

TEST(ProjectFiles, MissingFileGivesDefaultsAndEmptyLists) {
    TTemp_Project p;
    TParGen g;
    // Junk is put in first to show that the reader resets the structure even when there is no
    // file, instead of leaving old values in it.
    g.BaudRateCAN = "junk";
    EXPECT_EQ(Read_ParGen(p.Path(Name_ParGen), g).State, TFile_State::Missing);
    // The defaults are seen through the position helpers: 9 is the last CAN rate and 3 the fourth
    // serial rate.
    EXPECT_EQ(BaudRateCAN_Pos(g), 9);
    EXPECT_EQ(Baud_Ser_Pos(g), 3);
    EXPECT_EQ(g.TO_ModReg, "1");
    // Three rows beforehand prove that the list is emptied. A missing file counts as no failure,
    // so Failed() stays false and a caller has to look at State to tell it from a file that was
    // read.
    std::vector<TCob_Row> rows(3);
    EXPECT_FALSE(Read_Cob_File(p.Path(Name_RCobDef), rows).Failed());
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(Read_Write_CAN_on_Req(p.Path(Name_ParGen)));
}

// Each list of ParGen.xml: its entries and its default, and the position
// every reader takes for a stored text (the default for one that names none).
TEST(ProjectFiles, ListPositionsNamingNoEntryTakeTheDefault) {
    struct TCase {
        // The expected shape of one list, written out apart from the list itself, so a changed
        // entry, count or default is noticed here.
        const TParGen_List* list;
        const char* element;
        const char* first;
        const char* last;
        int count, def;
    };
    // The last valid position is count - 1. For BaudRateCAN that is 9, which is also its default,
    // so the position alone cannot show whether a text was accepted.
    const TCase cases[] = {{&BaudRateCAN_List, "BaudRateCAN", "10K", "1000K", 10, 9},
                           {&Baud_Ser_List, "Baud_Ser", "1200", "115200", 8, 3},
                           {&Par_Ser_List, "Par_Ser", "NONE", "EVEN", 3, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.element);
        EXPECT_STREQ(c.list->Element, c.element);
        // Stops the test on a wrong count, since Items is indexed with c.count - 1 below and could
        // be read past its end.
        ASSERT_EQ(c.list->Count, c.count);
        EXPECT_EQ(c.list->Default, c.def);
        EXPECT_STREQ(c.list->Items[0], c.first);
        EXPECT_STREQ(c.list->Items[c.count - 1], c.last);
        const std::string last = std::to_string(c.count - 1);
        // valid tells whether the text itself named an entry; where it is false, pos is the
        // default of the list.
        struct TStored {
            std::string text;
            int pos;
            bool valid;
        };
        // "$" marks hexadecimal, but the last positions 9, 7 and 2 are single digits, so "$9" and
        // "9" agree. The values around 2147483648 lie at the edge of a 32-bit int and must not
        // wrap into a valid position. A trailing blank makes "1 " no integer text.
        const TStored stored[] = {{"0", 0, true},
                                  {last, c.count - 1, true},
                                  {"$" + last, c.count - 1, true},
                                  {"-1", c.def, false},
                                  {std::to_string(c.count), c.def, false},
                                  {"100", c.def, false},
                                  {"2147483648", c.def, false},
                                  {"-2147483648", c.def, false},
                                  {"", c.def, false},
                                  {"1 ", c.def, false},
                                  {"x", c.def, false}};
        for (const TStored& st : stored) {
            SCOPED_TRACE(st.text);
            TParGen g;
            // Field is a pointer to a member of TParGen. "->" binds before ".*", so this sets the
            // text in g that belongs to the list under test, and one loop serves all three lists.
            g.*c.list->Field = st.text;
            EXPECT_EQ(List_Pos(*c.list, g), st.pos);
            EXPECT_EQ(List_Pos_Valid(*c.list, g), st.valid);
            EXPECT_STREQ(List_Item(*c.list, g), c.list->Items[st.pos]);
        }
    }
    // Compares addresses, so the table must refer to these very lists, in this order, and not to
    // copies.
    EXPECT_EQ(ParGen_Lists[0], &BaudRateCAN_List);
    EXPECT_EQ(ParGen_Lists[1], &Baud_Ser_List);
    EXPECT_EQ(ParGen_Lists[2], &Par_Ser_List);
}

TEST(ProjectFiles, ParGenItemsAreReadEachOnItsOwn) {
    TTemp_Project p;
    // Line breaks and indentation between the elements must not disturb the reading. One unusable
    // item, such as the "x" in Baud_Ser, leaves its neighbours as they are.
    p.Put(Name_ParGen, "<GeneralParameter>\r\n  <TimeOut_Data> 12</TimeOut_Data>\r\n"
                       "  <Write_CAN_on_RTR>true</Write_CAN_on_RTR><Cancel_Data> 1</Cancel_Data>"
                       "<Can_Data_Inp_Reg>1</Can_Data_Inp_Reg><Baud_Ser>x</Baud_Ser>"
                       "<Par_Ser>$2</Par_Ser></GeneralParameter>");
    // Positions are parsed as integers while flags are compared as text: "$2" gives position 2,
    // but " 1" does not switch a flag on.
    TParGen g;
    EXPECT_EQ(Read_ParGen(p.Path(Name_ParGen), g).State, TFile_State::Read);
    EXPECT_EQ(g.TimeOut_Data, " 12");             // as stored, unparsed
    EXPECT_EQ(g.BaudRateCAN, "9");                // missing: default
    EXPECT_EQ(Baud_Ser_Pos(g), 3);                // not an integer: default position
    EXPECT_EQ(Par_Ser_Pos(g), 2);                 // hexadecimal is integer text
    EXPECT_FALSE(Is_Flag_On(g.Write_CAN_on_RTR)); // "true" is off
    EXPECT_FALSE(Is_Flag_On(g.Cancel_Data));      // " 1" is off
    EXPECT_TRUE(Is_Flag_On(g.Can_Data_Inp_Reg));
}

// A hand-edited file may carry a declaration or a comment before its root
// element; the root is the first element all the same.
TEST(ProjectFiles, DeclarationOrCommentBeforeTheRootIsPassedOver) {
    TTemp_Project p;
    const std::string body =
        "<GeneralParameter><BaudRateCAN>2</BaudRateCAN><Write_CAN_on_Req>1</Write_CAN_on_Req>"
        "</GeneralParameter>";
    // The third prefix stacks a declaration, a comment and a processing instruction, so passing
    // over a single node is not enough. prefix is a std::string because it is joined to a literal
    // below.
    for (std::string prefix : {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", "<!--x-->",
                               "<?xml version=\"1.0\"?><!--a--><?pi b?>"}) {
        p.Put(Name_ParGen, prefix + body);
        TParGen g;
        EXPECT_EQ(Read_ParGen(p.Path(Name_ParGen), g).State, TFile_State::Read);
        EXPECT_EQ(g.BaudRateCAN, "2") << prefix;
        // This reader opens the file by itself from the path, so finding the root has to be proved
        // for it separately from Read_ParGen.
        EXPECT_TRUE(Read_Write_CAN_on_Req(p.Path(Name_ParGen))) << prefix;

        p.Put(Name_RCobDef, prefix + "<COBID><row CobID=\"1\"/></COBID><!--SW_VERSION = 2.004-->");
        std::vector<TCob_Row> rows;
        Read_Cob_File(p.Path(Name_RCobDef), rows);
        // Ends the test before rows[0] is touched if the root was not found and the list is empty.
        ASSERT_EQ(rows.size(), 1u) << prefix;
        EXPECT_EQ(rows[0].CobID, "1") << prefix;

        p.Put(Name_TInfoCob, prefix + "<TInfoCob><row Index=\"7\" NrPdo=\"1\"/></TInfoCob>");
        std::vector<TInfo_Row> map;
        Read_Info_File(p.Path(Name_TInfoCob), map);
        ASSERT_EQ(map.size(), 1u) << prefix;
        EXPECT_EQ(map[0].Index, "7") << prefix;
    }
}

TEST(ProjectFiles, NotWellFormedFileIsReportedWithItsPlace) {
    TTemp_Project p;
    struct TCase {
        const char* bytes;
        const char* where;
    };
    const TCase cases[] = {
        {"<COBID>\n<row CobID=\"1\">\n</COBID>", "line 3"},
        {"", "No document element"},
        {"this is not XML", "line 1"},
        {"<COBID><row CobID=\"1></COBID>", "line 1"},
    };
    for (const TCase& c : cases) {
        p.Put(Name_RCobDef, c.bytes);
        std::vector<TCob_Row> rows;
        TRead_Result r = Read_Cob_File(p.Path(Name_RCobDef), rows);
        EXPECT_EQ(r.State, TFile_State::Not_Well_Formed) << c.bytes;
        // The reason must carry the full path, the kind of error and the place, whatever the
        // wording around them.
        EXPECT_NE(r.Reason.find(p.Path(Name_RCobDef)), std::string::npos) << r.Reason;
        EXPECT_NE(r.Reason.find("not well-formed"), std::string::npos) << r.Reason;
        EXPECT_NE(r.Reason.find(c.where), std::string::npos) << r.Reason;
        EXPECT_TRUE(rows.empty());
    }
    TParGen g;
    // The rate "2" comes before the error, yet g ends with the default "9": nothing from a damaged
    // file is kept in part.
    p.Put(Name_ParGen, "<GeneralParameter><BaudRateCAN>2</GeneralParameter>");
    EXPECT_TRUE(Read_ParGen(p.Path(Name_ParGen), g).Failed());
    EXPECT_EQ(g.BaudRateCAN, "9");
}

TEST(ProjectFiles, FolderInPlaceOfFileIsUnreadable) {
    TTemp_Project p;
    // A folder takes the name of the file, so the path exists but holds no bytes to read. That
    // must not pass for Missing, which would quietly give defaults.
    std::filesystem::create_directories(p.Dir() / Name_ParGen);
    TParGen g;
    TRead_Result r = Read_ParGen(p.Path(Name_ParGen), g);
    EXPECT_EQ(r.State, TFile_State::Unreadable);
    EXPECT_NE(r.Reason.find(Name_ParGen), std::string::npos);
}

#ifndef _WIN32 // pipes, device links and permission bits as made here
// A project file that exists but cannot be read is an error naming it, never
// "missing": a pipe, a device link, a link loop, a file without permission.
TEST(ProjectFiles, FilesThatCannotBeReadAreNeverMissing) {
    TTemp_Project p;
    // Opening a pipe for reading normally waits for a writer, and there is none. A reader that
    // simply opened the path would hang here.
    ASSERT_EQ(::mkfifo(p.Path(Name_RCobDef).c_str(), 0600), 0);
    // /dev/zero never reaches an end, so reading it to the end would not finish. The next link
    // points to itself and cannot be resolved.
    std::filesystem::create_symlink("/dev/zero", p.Dir() / Name_TCobDef);
    std::filesystem::create_symlink(p.Dir() / Name_RInfoCob, p.Dir() / Name_RInfoCob);
    p.Put(Name_ParGen, "<GeneralParameter/>");
    std::filesystem::permissions(p.Dir() / Name_ParGen, std::filesystem::perms::none);
    std::vector<TCob_Row> rows;
    std::vector<TInfo_Row> info;
    TParGen g;
    // A braced list is evaluated from left to right, so results and names run in step. rows is
    // used twice because the states and reasons matter here, not the contents.
    const TRead_Result results[] = {
        Read_Cob_File(p.Path(Name_RCobDef), rows), Read_Cob_File(p.Path(Name_TCobDef), rows),
        Read_Info_File(p.Path(Name_RInfoCob), info), Read_ParGen(p.Path(Name_ParGen), g)};
    const char* names[] = {Name_RCobDef, Name_TCobDef, Name_RInfoCob, Name_ParGen};
    for (int i = 0; i < 4; ++i) {
        // Permission bits do not stop the superuser, so the last case would fail there without any
        // error in the reader.
        if (i == 3 && ::geteuid() == 0)
            continue; // root reads any file
        EXPECT_EQ(results[i].State, TFile_State::Unreadable) << names[i];
        EXPECT_NE(results[i].Reason.find(names[i]), std::string::npos) << results[i].Reason;
    }
    std::filesystem::permissions(p.Dir() / Name_ParGen, std::filesystem::perms::owner_all);
}
#endif

// Row k is the k-th child node of the root, whatever it is; a missing attribute
// reads as empty text in a frame row and stays absent in a map row.
TEST(ProjectFiles, RowsAreChildrenAndAttributesReadAlone) {
    TTemp_Project p;
    // Three child nodes give three rows: the comment in the middle becomes an entirely empty row.
    // Passing over it would move the second element to position 1 and change its frame number.
    p.Put(Name_RCobDef,
          "<COBID><row Dimensin=\"8\"/><!--note--><row CobID=\"5\" Type=\"t\"/></COBID>");
    std::vector<TCob_Row> rows;
    Read_Cob_File(p.Path(Name_RCobDef), rows);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].CobID, "");
    EXPECT_EQ(rows[0].Dimensin, "8");
    EXPECT_EQ(rows[1], TCob_Row{});
    EXPECT_EQ(rows[2].CobID, "5");
    EXPECT_EQ(rows[2].Type, "t");

    // TInfoCob.xml has no comment; RInfoCob.xml has one after the root.
    p.Put(Name_TInfoCob, "<TInfoCob><row Index=\"1\" NrPdo=\"2\"/></TInfoCob>");
    p.Put(Name_RInfoCob,
          "<RInfoCob><row Index=\"1\" NrPdo=\"2\"/></RInfoCob><!--SW_VERSION = 2.004-->");
    // The two files differ in root name and trailing comment, and still have to give equal rows.
    std::vector<TInfo_Row> t, r;
    Read_Info_File(p.Path(Name_TInfoCob), t);
    Read_Info_File(p.Path(Name_RInfoCob), r);
    EXPECT_EQ(t, r);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_FALSE(t[0].PosComp.has_value());
    EXPECT_FALSE(t[0].Write_CAN_Frame.has_value());
}

// A NUL cannot stand in XML; the file stays well-formed and keeps the rest.
TEST(ProjectFiles, TextsWithNulAndControlCharactersStayReadable) {
    TTemp_Project p;
    // The length 10 is given because a string made from the bare literal would stop at the NUL
    // after "a". The text mixes both quotes, a tab, markup characters and a control character.
    std::vector<TCob_Row> rows = {
        {"1", "8", "CAN 2.0A 11bits", "", "", std::string("a\0b\"'\t<&>\x01", 10)}};
    ASSERT_TRUE(Write_Cob_File(p.Path(Name_RCobDef), TDirection::Receive, rows));
    std::vector<TCob_Row> back;
    EXPECT_EQ(Read_Cob_File(p.Path(Name_RCobDef), back).State, TFile_State::Read);
    ASSERT_EQ(back.size(), 1u);
    // Nine of the ten characters return; just the NUL is gone. An XML parser turns a raw tab in an
    // attribute into a blank, so getting the tab back shows it was not written raw.
    EXPECT_EQ(back[0].Mnemonic, "ab\"'\t<&>\x01");
}

TEST(ProjectFiles, SaveKeepsTheBadCopyOnlyWhenAsked) {
    TTemp_Project p;
    p.Put(Name_ParGen, "<broken");
    // With true as third argument, the old content is kept beside the file under its name plus
    // ".bad" before the new text takes its place.
    ASSERT_TRUE(Save_Project_File(p.Path(Name_ParGen), "<new/>", true));
    EXPECT_EQ(p.Get(Name_ParGen), "<new/>");
    EXPECT_EQ(p.Get(std::string(Name_ParGen) + ".bad"), "<broken");

    ASSERT_TRUE(Save_Project_File(p.Path(Name_RCobDef), "<a/>", true)); // nothing to keep
    EXPECT_FALSE(p.Has(std::string(Name_RCobDef) + ".bad"));
    // Without the third argument the old "<a/>" is simply replaced and no copy appears.
    ASSERT_TRUE(Save_Project_File(p.Path(Name_RCobDef), "<b/>"));
    EXPECT_FALSE(p.Has(std::string(Name_RCobDef) + ".bad"));
    EXPECT_EQ(p.Get(Name_RCobDef), "<b/>");
}

TEST(ProjectFiles, WriteIntoMissingFolderFailsWithReason) {
    TTemp_Project p;
    // The writer does not create the folder. It returns a Status that tests as false and whose
    // reason contains the path.
    kolvex::Status s = Write_ParGen(p.Path("nowhere/ParGen.xml"), TParGen{});
    EXPECT_FALSE(s);
    EXPECT_NE(s.reason.find("nowhere"), std::string::npos);
}

TEST(ProjectFiles, ProjectFilePathsAreInsideTheFolder) {
    // The expected paths are joined by std::filesystem as well, so the test holds whichever
    // separator the platform puts between folder and file.
    const std::filesystem::path dir = "/a/b";
    TProject_Files f = Project_Files(dir.string());
    EXPECT_EQ(f.File_ParGen, (dir / "ParGen.xml").string());
    EXPECT_EQ(f.File_RCobDef, (dir / "RCobDef.xml").string());
    EXPECT_EQ(f.File_TCobDef, (dir / "TCobDef.xml").string());
    EXPECT_EQ(f.File_RInfoCob, (dir / "RInfoCob.xml").string());
    EXPECT_EQ(f.File_TInfoCob, (dir / "TInfoCob.xml").string());
}
