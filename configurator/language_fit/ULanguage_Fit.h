#pragma once
// The translator's check: every window of the configurator opened offscreen
// with one language file, and every label, button, tab, column title and
// window title whose text does not fit listed by window and text index.
#include <ostream>
#include <string>
#include <vector>

class QWidget;

struct TFit_Problem {
    std::string window; // class name of the window, "TFParGen"
    int index;          // text index, -1 when the text is not one of the table
    std::string text;
    int needed;    // pixels the text needs
    int available; // pixels its control gives it
};

// The texts of `window` and its visible controls that do not fit.
std::vector<TFit_Problem> Check_Window_Fit(QWidget* window);

// Starts the configurator in a throwaway folder, applies `language_file` onto
// the built-in texts, opens each window and prints every problem to `out`.
// 0 when everything fits, 1 when anything does not, 2 when the file cannot
// be read (the reason goes to `err`). Needs a QApplication.
int Check_Language(const std::string& language_file, std::ostream& out, std::ostream& err);
