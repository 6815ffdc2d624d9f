#pragma once
// The options dialog: language, internet and version check, table behaviour.
#include "ULocalized.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QTabWidget;
class QWidget;
class TClick_Label;
class TPicture_Button;
class TTitle_Band;

class TFSoftOptions : public QDialog, public TLocalized {
    Q_OBJECT
  public:
    explicit TFSoftOptions(QWidget* parent = nullptr);
    void Set_Lang() override;

    void Create_Lang_List();
    void Update_Lang_Page(int Num_Page);
    void Btn_NextClick(QObject* Sender);
    void LangClick(int slot); // slot 1..6
    void Update_CheckBox();
    void Btn_OKClick();
    void Btn_Check_UpdateClick();
    // Shows a check's answer: the download link, or text 315 in its place.
    void Show_Version_Answer(bool newer);
    void LL_Check_UpdateLinkClick(const QString& Link);
    bool Check_Version() const;

    // Makes every window apply the texts of the table (the main window's
    // Change_Language); this dialog alone when nobody set it.
    std::function<void()> Change_Language;
    // Scheme and host of the version service and the download page.
    QString Web_Base;

    std::vector<std::string> SL_Languages;
    int Show_Page = 1;
    std::string Language_In_Use;

    TTitle_Band* P_Title;
    QTabWidget* PC_Options;
    QWidget* TS_Language;
    QWidget* TS_Con_Options;
    QWidget* TS_Soft_Settings;
    QLabel* L_Sel_Lang;
    std::array<TClick_Label*, 6> I_L{};
    std::array<TClick_Label*, 6> L_L{};
    TPicture_Button* Btn_Prev;
    TPicture_Button* Btn_Next;
    QLabel* L_Page_Lang;
    QCheckBox* CB_En_Con;
    QCheckBox* CB_Update;
    TPicture_Button* Btn_Check_Update;
    QLabel* LL_Check_Update;
    QCheckBox* CB_Soft_Set_Jump_Table;
    QCheckBox* CB_DoubleClick_Auto_Size;
    TPicture_Button* Btn_OK;
    TPicture_Button* Btn_Cancel;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormShow();
    void Build_Language_Page();
    void Show_Selected_Language();
};
