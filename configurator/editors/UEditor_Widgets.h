#pragma once
// Small pieces the editor windows share: their buttons, coloured fields, the
// report of a project file that could not be read, and the report of a failed save.
#include <QColor>
#include <QDialog>
#include <QString>

#include "UProjectFiles.h"

#include <string>
#include <vector>

class QPushButton;
class QWidget;

// A push button of the configurator's kind at a fixed place, with its picture
// when the program carries one (":/icons/<icon>.png").
QPushButton* Make_Button(QWidget* parent, int left, int top, int width, int height,
                         const char* icon = nullptr);

// Background colour of an input control or list.
void Set_Base_Colour(QWidget* w, const QColor& colour);

inline const QColor Green_Field_Colour(168, 255, 168);
inline const QColor Light_Blue_Colour(224, 250, 254);
inline const QColor Yellow_Colour(255, 255, 168);
inline const QColor Twin_CobID_Colour(255, 190, 120); // a CobID that another row has too

// Tells the user that a project file could not be read (file name and the
// reader's reason) and, when `kept_file` is given, that OK keeps that file's
// old content beside the new one as "<kept_file>.bad". Nothing for a file that
// was read or is missing.
void Report_Read_Failure(QWidget* parent, const TRead_Result& r, const std::string& kept_file);

// Tells the user that a file could not be written; the window stays open.
void Report_Write_Failure(QWidget* parent, const kolvex::Status& s);

// Base of the editor windows: leaving by Cancel, Escape or the close box asks
// before unsaved changes are dropped, and Enter in a field never closes the
// window (it would save, or drop, a technician's work by one key).
class TEditor_Dialog : public QDialog {
    Q_OBJECT
  public:
    using QDialog::QDialog;
    // Cancel, Escape and the close box all come here.
    void reject() override;

  protected:
    // At opening: says when the project's folder is gone (deleted, moved, its
    // drive away), so the user knows before typing that OK cannot save there.
    void Report_Gone_Project();
    // Where OK writes `path`, a file of the project that the window read with
    // the stamp `read` (and, only read, `also_read`): `path` itself, or, when
    // the project's folder is gone, the same name in a folder the user picks.
    // When someone changed those files on disk since, the user chooses first
    // to overwrite, to keep the other's version (the window then closes
    // without writing) or to go back. Empty: nothing is to be written.
    std::string Path_To_Write(const std::string& path, const kolvex::TFile_Stamp& read,
                              const std::vector<kolvex::TStamped_File>& also_read = {});
    // After a write to `target` instead of `path`: tells where the work went.
    void Report_Written_Elsewhere(const std::string& target, const std::string& path);

    // Whether the window holds changes that are not saved.
    virtual bool Has_Changes() const = 0;
    // The question asked before dropping them.
    virtual QString Leave_Question() const;
    void keyPressEvent(QKeyEvent* event) override;
};
