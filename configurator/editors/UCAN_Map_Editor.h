#pragma once
// The window both register-map editors share (receive and transmit): the frames
// of one direction, the Modbus registers mapped onto the bytes of the selected
// frame, the fields to create and modify a register, CSV export and import.
#include <QDialog>
#include <string>

#include "UEditor_Texts.h"
#include "UEditor_Widgets.h"
#include "ULocalized.h"
#include "URegisterMap.h"
#include "UState.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TByte_Strip_View;
class TTitle_Band;

// Text numbers of one direction's window.
struct TMap_Texts {
    int Title, Description;
    int Frames_1, Frames_2, Regs_1, Regs_2, Index_1, Index_2, High_1, High_2, Low_1, Low_2;
    int Send_on_Write, Send_False, Send_True; // transmit only
    int Create, Modify, Delete, Copy, Paste, OK, Cancel, Export, Import;
    int Range_Error, Used_Error, None, Byte, Import_Question;
    int First_Hint; // hints of the controls in the order of Hint_Controls()
};

struct TMap_Editor_Params {
    TDirection Direction;
    std::string TKolvex_State::*Frame_File; // File_RCobDef / File_TCobDef
    std::string TKolvex_State::*Map_File;   // File_RInfoCob / File_TInfoCob
    TMap_Texts Texts;
};

class TCAN_Map_Editor : public TEditor_Dialog, public TLocalized {
    Q_OBJECT
  public:
    TCAN_Map_Editor(const TMap_Editor_Params& params, QWidget* parent);
    void Set_Lang() override;

    bool Is_Transmit() const { return Params.Direction == TDirection::Transmit; }
    const TLista_CAN_Frame& Frames() const { return Lista_CAN_Frame; }

    // The byte number that a byte list's selected entry stands for.
    static int Byte_Of(const QComboBox* list);

    TTitle_Band* P_Title;
    QLabel* L_Frames_1;
    QLabel* L_Frames_2;
    QListWidget* LB_CAN_Frames;
    QLabel* L_Regs_1;
    QLabel* L_Regs_2;
    QListWidget* LB_Modbus_Regs;
    QLabel* L_Index_1;
    QLabel* L_Index_2;
    QLineEdit* E_Index_Modbus;
    QLabel* L_High_1;
    QLabel* L_High_2;
    QComboBox* CB_Byte_High_Part;
    QLabel* L_Low_1;
    QLabel* L_Low_2;
    QComboBox* CB_Byte_Low_Part;
    QLabel* L_Send_on_Write = nullptr;          // transmit only
    QComboBox* CB_SendCAN_OnModWrite = nullptr; // transmit only
    QPushButton* Btn_Create;
    QPushButton* Btn_Modify;
    QPushButton* Btn_Delete;
    QPushButton* Btn_Copy;
    QPushButton* Btn_Paste;
    QWidget* P_Buttons;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;
    QPushButton* Btn_Export;
    QPushButton* Btn_Import;
    QLineEdit* E_Find;                      // finds a register address across the frames
    TByte_Strip_View* Strip_View = nullptr; // the selected frame's bytes

    // Adds the registers of spreadsheet cells (address, frame, high, low
    // [, send]) by the import's rules, and reports what it skipped.
    void Paste_Registers(const QString& text);
    // Selects the frame and the row of the register at the address typed in
    // E_Find; says so when there is none.
    void Find_Register_Click();

    // Copy buffer; survives from one opening to the next.
    std::string ACopy_Ind_Mod;
    int ACopy_HiPort = 0;
    int ACopy_LoPort = 0;
    int ACopy_Write = 0;

  protected:
    void showEvent(QShowEvent* event) override;
    bool Has_Changes() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormShow();
    // A frame's entry in the frame list: CobID, type, bytes used/length, mnemonic.
    QString Frame_Item_Text(const TCAN_Frame& frame) const;
    void Aggiorna_Lista_Frame();
    // The frames' entries (bytes used, mnemonic) again, the selection kept.
    void Refresh_Frame_Texts();
    void Aggiorna_Lista_ModReg();
    // The selected frame's registers into their list, none selected.
    void Fill_Register_List();
    // The strip on the selected frame, register and byte fields, and that
    // frame's "used/length" in the frame list; after every selection and edit.
    void Show_Strip();
    void Aggiorna_Green_Fields();
    void Aggiorna_Lista_Byte();
    void Refresh_All();
    void LB_CAN_FramesClick();
    void LB_Modbus_RegsClick();

    // Enter in the address field: Modify when a register is selected, else Create.
    void E_Index_ModbusEnter();
    void Add_Mod_Reg();
    void Modify_Mod_Reg();
    void Delete_Mod_Reg();
    void Copy_Mod_Reg();
    void Paste_Mod_Reg();
    void Btn_OKClick();
    void Btn_ExportClick();
    void Btn_ImportClick();

    int Selected_Frame() const; // -1 when none
    int Selected_Reg() const;   // -1 when none
    int Selected_Num_Byte() const;
    // The address field checked for range and use; -1 after a refusal.
    std::int64_t Checked_Address(int frame_pos, int reg_pos);
    // The byte lists checked against the selected frame's length.
    bool Checked_Bytes();
    TMod_Reg Fields_Reg() const;
    void Select_Byte(QComboBox* list, int byte);
    // Offers bytes for the next register: not the user's choice, so "None"
    // on both here never makes a register without bytes.
    void Prepare_Bytes(int hi, int lo);
    // After a register that filled its frame: the next frame with room for
    // one on the same bytes, with its first free ones.
    bool Run_On_Next_Frame(int frame_pos, const TMod_Reg& made);
    void Select_Write(int write);
    // Whether a Modbus write of `reg` sends its frame, by the project's switch.
    bool Sends(const TMod_Reg& reg) const;
    // The send list's hint says why it cannot be used while the switch is off.
    void Show_Send_Hint();
    QString Byte_Text(int byte) const;
    int Txt_Map(int offset) const { return Map_Text(Params.Direction, offset); }

    TMap_Editor_Params Params;
    TLista_CAN_Frame Lista_CAN_Frame;
    TLista_CAN_Frame Loaded_Frames;  // as opened, to see unsaved changes
    bool Keep_Map_Copy = false;      // the old map file is kept as ".bad" at OK
    kolvex::TFile_Stamp Map_Stamp;   // what the map file held at opening
    kolvex::TFile_Stamp Frame_Stamp; // and the frame file, whose numbers it follows
    int Last_Frame = 0;              // of the last register worked on; selected at opening
    bool Bytes_Chosen = false;       // the byte lists hold what the user chose
    bool Preparing = false;          // the editor itself is filling the byte lists

    // The send choice of the fields while the list shows what a write does.
    int Write_Choice = New_Register_Write;
};
