/*
 * A click is refused with an error when no project is open; otherwise it produces both report
 * files and shows their paths, or the reason for the failure. The work is done by the static
 * Write_Report, which depends on no button state and can be called on its own. Its Status decides
 * which message appears, and the paths come back through the reference parameters.
 */
#include "UReport_Button.h"

#include "AtomicFile.h"
#include "ULanguage.h"
#include "UMessage.h"
#include "UReport_Pdf.h"
#include "UState.h"
#include "UText.h"
#include "UWait_State.h"
#include "Utf8Path.h"
#include "build_config.h"

TReport_Button::TReport_Button(QWidget* parent, int left, int top, int width, int height)
    : TPicture_Button(parent, QStringLiteral("parameters")) {
    setObjectName(QStringLiteral("Btn_Report"));
    setGeometry(left, top, width, height);
    connect(this, &QPushButton::clicked, this, &TReport_Button::Clicked);
}

void TReport_Button::Set_Lang() {
    setText(Txt(Text_Report_Button));
    setToolTip(Txt(Text_Report_Hint));
}

kolvex::Status TReport_Button::Write_Report(const std::string& dir_project,
                                            const std::string& project_name, std::string& html_path,
                                            std::string& pdf_path) {
    const auto folder = kolvex::Path_From_Utf8(dir_project);
    html_path =
        kolvex::Utf8_From_Path(folder / kolvex::Path_From_Utf8(project_name + "_report.html"));
    pdf_path =
        kolvex::Utf8_From_Path(folder / kolvex::Path_From_Utf8(project_name + "_report.pdf"));
    // Both files are made from this one TReport, so they carry the same data.
    const TReport r = Make_Report(dir_project, Report_Now(), KOLVEX_VERSION, Text_Table);
    // The PDF is attempted only after the HTML was written. If the PDF then fails, the HTML stays
    // in the folder and the failure is returned.
    kolvex::Status s = kolvex::Write_File_Atomic(kolvex::Path_From_Utf8(html_path), Report_Html(r));
    if (s)
        s = Write_Report_Pdf(r, pdf_path);
    return s;
}

void TReport_Button::Clicked() {
    if (Kolvex.Dir_Project.empty()) {
        Show_Error(window(), Txt(19));
        return;
    }
    std::string html, pdf;
    kolvex::Status s = kolvex::Status::Ok();
    {
        // Input waits while the files are written (a large project takes a moment).
        TWait_State wait(nullptr, QString(), window());
        // The enclosing block ends the wait before a message box opens.
        s = Write_Report(Kolvex.Dir_Project, Kolvex.Project_Name, html, pdf);
    }
    if (s)
        Show_Info(window(), Txt(Text_Report_Written) + QLatin1Char('\n') +
                                QString::fromStdString(html) + QLatin1Char('\n') +
                                QString::fromStdString(pdf));
    else
        Show_Error(window(),
                   Txt(Text_Report_Failed) + QLatin1Char('\n') + QString::fromStdString(s.reason));
}
