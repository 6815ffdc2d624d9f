/*
 * Measures whether translated texts fit the controls that show them. Check_Language builds the
 * windows in a temporary folder, applies one language file, then shows the localized windows in
 * turn and steps through their tab pages. For each state Check_Window_Fit walks the visible
 * widgets and passes them to a check for their kind, and Add records a problem when the needed
 * pixels exceed the available ones. The table must be loaded before the windows take their texts,
 * and a window must be shown before its sizes mean anything.
 */
#include "ULanguage_Fit.h"

#include "UCreate_Windows.h"
#include "ULanguage.h"
#include "UMessage.h"
#include "UProjects.h"
#include "UState.h"
#include "Utf8Path.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <set>

namespace {

// Room the title bar's buttons and icon take from a window's width.
constexpr int Title_Bar_Reserve = 110;

std::string S(const QString& q) {
    return q.toStdString();
}

// Rich text is measured without its markup, since tags would add width that never appears on
// screen.
QString Plain(const QLabel* l) {
    if (l->textFormat() == Qt::PlainText || !Qt::mightBeRichText(l->text()))
        return l->text();
    QTextDocument doc;
    doc.setHtml(l->text());
    return doc.toPlainText();
}

// The table index of a control's text: the entry equal to it, else the
// longest entry it is made of (a table text joined with data), else -1.
int Text_Index(const QString& shown) {
    // Returns the first index on an exact match, so duplicates resolve to the lowest one.
    // Otherwise "Save as: a.cfg" with entries "Save" and "Save as" yields "Save as", 7 bytes
    // against 4.
    const std::string text = S(shown);
    int best = -1;
    std::size_t best_len = 0;
    for (int i = 0; i < Text_Count; ++i) {
        const std::string& t = Text_Table[std::size_t(i)];
        if (t == text)
            return i;
        // Outer blanks are cut because joined texts may not keep them. A one-blank entry becomes
        // empty here, and the size test below drops it along with single-byte entries, which would
        // match almost anything.
        std::string core = t;
        while (!core.empty() && core.back() == ' ')
            core.pop_back();
        while (!core.empty() && core.front() == ' ')
            core.erase(core.begin());
        if (core.size() > best_len && core.size() > 1 && text.find(core) != std::string::npos) {
            best = i;
            best_len = core.size();
        }
    }
    return best;
}

void Add(std::vector<TFit_Problem>& out, QWidget* window, const QString& text, int needed,
         int available) {
    // An exact fit is no problem: 80 needed of 80 passes, 81 is recorded.
    if (needed > available)
        out.push_back(
            {window->metaObject()->className(), Text_Index(text), S(text), needed, available});
}

void Check_Label(std::vector<TFit_Problem>& out, QWidget* window, QLabel* l) {
    const QString text = Plain(l);
    if (text.trimmed().isEmpty())
        return;
    // The contents rectangle leaves out the frame and margins, so this is the room the text really
    // has.
    const int width = l->contentsRect().width();
    // Wrapped text grows downwards, so heights are compared instead of widths: the height the
    // label wants at its present width against the height it has.
    if (l->wordWrap()) {
        Add(out, window, text, l->heightForWidth(width), l->contentsRect().height());
        return;
    }
    // Measured as a single run of text. This and the parent test below are independent, so one
    // label can be recorded twice with different numbers.
    Add(out, window, text, l->fontMetrics().horizontalAdvance(text), width);
    // A label sized to its text may still run past the edge of its parent.
    if (QWidget* parent = l->parentWidget())
        Add(out, window, text, l->geometry().right() + 1, parent->width());
}

void Check_Button(std::vector<TFit_Problem>& out, QWidget* window, QAbstractButton* b) {
    if (b->text().trimmed().isEmpty())
        return;
    // The size hint includes the icon, indicator and padding the style adds, so check boxes and
    // radio buttons are measured by the same line as push buttons.
    Add(out, window, b->text(), b->sizeHint().width(), b->width());
}

// Column titles: each must fit its column as the table lays it out.
void Check_Header(std::vector<TFit_Problem>& out, QWidget* window, QHeaderView* h) {
    if (h->orientation() != Qt::Horizontal || !h->model())
        return;
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c))
            continue;
        const QString text = h->model()->headerData(c, Qt::Horizontal).toString();
        if (text.trimmed().isEmpty())
            continue;
        // The 8 pixels leave some margin beside the title within its section.
        Add(out, window, text, h->fontMetrics().horizontalAdvance(text) + 8, h->sectionSize(c));
    }
}

bool Shown_In(QWidget* w, QWidget* window) {
    // Visibility is asked relative to the window, so controls on a tab page that is not selected
    // do not count. Check_Language therefore selects the pages one by one.
    return w->isVisibleTo(window) && w->width() > 0;
}

} // namespace

std::vector<TFit_Problem> Check_Window_Fit(QWidget* window) {
    std::vector<TFit_Problem> out;
    if (!window->windowTitle().isEmpty())
        Add(out, window, window->windowTitle(),
            window->fontMetrics().horizontalAdvance(window->windowTitle()),
            window->width() - Title_Bar_Reserve);
    // The search is recursive, so controls nested in group boxes and tab pages are reached too.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!Shown_In(w, window))
            continue;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            Check_Label(out, window, l);
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            Check_Button(out, window, b);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            Add(out, window, g->title(), g->fontMetrics().horizontalAdvance(g->title()) + 16,
                g->width());
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            Check_Header(out, window, header);
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            // A tab bar paints its tabs itself and has no child widget per tab, so the texts are
            // read and measured by position.
            for (int i = 0; i < tabs->count(); ++i)
                Add(out, window, tabs->tabText(i),
                    tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)),
                    tabs->tabRect(i).width() - 8);
        }
    }
    return out;
}

int Check_Language(const std::string& language_file, std::ostream& out, std::ostream& err) {
    // Declared before main_window so that it is destroyed after it: the folder is removed once the
    // windows are gone.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        err << "configurator: no temporary folder for the check\n";
        return 2;
    }
    const std::string dir = folder.path().toStdString();
    auto main_window = Create_Windows(dir);
    // Refills the whole table, so the file is applied onto the built-in texts whatever the table
    // held, and entries it does not set stay English.
    Load_Default_Texts();
    TLanguage_Report report;
    if (!Load_Language_File(kolvex::Path_From_Utf8(language_file), &report)) {
        err << "configurator: " << report.error << "\n";
        return 2;
    }
    // Nothing may wait for an answer: a box a window shows is answered at once.
    Set_Message_Hook([](const TMessage_Call& call) {
        return call.kind == TMsg_Kind::Question ? QMessageBox::No : QMessageBox::Ok;
    });
    // An empty project, so the editors open as they do for the user.
    Create_Project(Kolvex, "Check");
    main_window->Change_Language();

    // Plain pointers: main_window keeps ownership, so the list must not outlive it.
    std::vector<QWidget*> windows{main_window.get()};
    for (QDialog* d : main_window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        windows.push_back(d);
    int problems = 0;
    for (QWidget* w : windows) {
        auto* localized = dynamic_cast<TLocalized*>(w);
        if (!localized)
            continue; // the about box keeps its fixed English texts
        localized->Set_Lang();
        // Layouts settle when the window is shown and its events are handled. Measuring earlier
        // would read sizes that are not final.
        w->show();
        QApplication::processEvents();
        std::set<std::string> lines; // a control outside the tab pages is seen on each page
        // The set drops identical lines, so a problem seen again on another page counts once. It
        // also sorts the output by text rather than by position in the window.
        auto collect = [&] {
            for (const TFit_Problem& p : Check_Window_Fit(w))
                lines.insert(p.window + " text " +
                             (p.index < 0 ? std::string("-") : std::to_string(p.index)) + " \"" +
                             p.text + "\": needs " + std::to_string(p.needed) + " px, has " +
                             std::to_string(p.available) + " px\n");
        };
        collect();
        for (QTabWidget* tabs : w->findChildren<QTabWidget*>()) {
            const int shown = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                QApplication::processEvents();
                collect();
            }
            // Puts the page back, so the next tab widget is examined with this one in its initial
            // state.
            tabs->setCurrentIndex(shown);
        }
        for (const std::string& line : lines)
            out << line;
        problems += int(lines.size());
        w->hide();
    }
    // Replaces the answering hook with an empty one. The early returns above happen before the
    // hook is set, so they need no such step.
    Set_Message_Hook({});
    out << language_file << ": " << problems
        << (problems == 1 ? " text does not fit\n" : " texts do not fit\n");
    return problems == 0 ? 0 : 1;
}
