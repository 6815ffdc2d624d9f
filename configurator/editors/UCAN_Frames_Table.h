#pragma once
// The window both CAN frame tables share (receive and transmit): 250 rows of
// frames, row operations, the check at OK and saving. The two windows differ
// only by the parameters given to this class.
#include <QDialog>
#include <QStringList>
#include <QTableWidget>
#include <string>
#include <vector>

#include "UEditor_Widgets.h"
#include "UFrame_Rows.h"
#include "ULocalized.h"
#include "UProjectFiles.h"
#include "UState.h"

class QPushButton;
class TTitle_Band;

// The table of frames: titles in the header, row numbers down the left side.
class TFrame_Grid : public QTableWidget {
    Q_OBJECT
  public:
    explicit TFrame_Grid(QWidget* parent);
    // Column 0's title, drawn in the corner above the row numbers.
    void Set_Corner_Text(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QString Corner_Text;
};

enum class TFrame_Column_Kind { Text, Type_List, Check_Box };

struct TFrame_Column {
    std::string TCob_Row::*Field; // the frame attribute the column holds
    TFrame_Column_Kind Kind;
    QColor Colour;
    int Width;
};

// What tells the two frame tables apart.
struct TFrames_Table_Params {
    TDirection Direction;
    int Text_Base;                        // 1100 receive, 1200 transmit
    std::string TKolvex_State::*File;     // &TKolvex_State::File_RCobDef / File_TCobDef
    std::string TKolvex_State::*Map_File; // File_RInfoCob / File_TInfoCob: follows the frames
    TFrame_Column Columns[5];
};

class TCAN_Frames_Table : public TEditor_Dialog, public TLocalized {
    Q_OBJECT
  public:
    static constexpr int Row_Count = Max_Frame_Rows;

    TCAN_Frames_Table(const TFrames_Table_Params& params, QWidget* parent);
    void Set_Lang() override;

    // The check at OK; shows the first failure and returns false.
    bool Controllo_dati();
    // The frames in the table, one per row (all 250 rows).
    std::vector<TCob_Row> Table_Rows() const;
    // Which frame of the file each row holds; row operations keep it up to date.
    const TFrame_Origins& Origins() const { return Row_Origins; }

    // Spreadsheet-like editing of the selected cells (Ctrl+C, Ctrl+V, Delete)
    // and Ctrl+Z, which takes back the last row operation, paste or delete.
    void Copy_Cells();
    void Paste_Cells(const QString& text);
    void Delete_Cells();
    void Undo();

    TTitle_Band* P_Title;
    TFrame_Grid* ASG;
    QWidget* P_Buttons;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;
    QPushButton* Btn_DelRow;
    QPushButton* Btn_InsRow;
    QPushButton* Btn_CopyRow;
    QPushButton* Btn_PasteRow;

    QStringList Hint_Tab; // hints of the column titles
    bool Do_Copy = false; // a row was copied since the window was opened

  protected:
    void showEvent(QShowEvent* event) override;
    bool Has_Changes() const override;

  private:
    void FormShow();
    // The steps of OK before the check; false to go back to the table.
    bool Close_Gap_Rows();
    bool Accept_Dropped_File_Rows();
    // Saves the rows and makes the register map follow them; false when the
    // window must stay open.
    bool Save_With_Map();
    void Load_Rows(const std::vector<TCob_Row>& rows);
    void Btn_OKClick();
    void Btn_DelRowClick();
    void Btn_InsRowClick();
    void Btn_CopyRowClick();
    void Btn_PasteRowClick();
    int Txt_Index(int offset) const { return Params.Text_Base + offset; }
    std::vector<TCell_Column> Cell_Columns() const;
    TTable_State State() const;
    void Set_State(const TTable_State& state);
    // Runs a change of the table so that Undo can take it back.
    template <class F> void Undoable(F change);
    // Marks the CobIDs that another row has too.
    void Mark_Twin_CobIDs();
    int Column_Of(std::string TCob_Row::*field) const;
    // The rows with a selected cell (the current row when none), ascending.
    std::vector<int> Selected_Rows() const;

    TFrames_Table_Params Params;
    bool Bad_File = false;          // the frame file was not well-formed at opening
    kolvex::TFile_Stamp Read_Stamp; // what the frame file held at opening
    TFrame_Origins Row_Origins;
    std::vector<TCob_Row> Loaded_Rows; // the table as it was opened
    std::vector<int> Loaded_Origins;
    TTable_History History;
    TTable_State Settled; // the table as the last recorded step left it
    int Quiet = 0;        // > 0 while the window itself fills cells
    bool Marking = false;
    // A cell the user typed or chose is one step of Undo too.
    void Record_Typed_Cell();
};
