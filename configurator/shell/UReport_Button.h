#pragma once
// The main window's Report button: writes the open project's commissioning
// report, as HTML and as PDF, into the project's folder and says where.
#include <string>

#include "Status.h"
#include "UPicture_Button.h"

class TReport_Button : public TPicture_Button {
    Q_OBJECT
  public:
    TReport_Button(QWidget* parent, int left, int top, int width, int height);
    void Set_Lang();

    // <project>/<name>_report.html and .pdf, worded by the text table.
    static kolvex::Status Write_Report(const std::string& dir_project,
                                       const std::string& project_name, std::string& html_path,
                                       std::string& pdf_path);

  private:
    void Clicked();
};
