#pragma once
// Small helpers of the window tests: a QApplication for tests that run
// without their own main(), answering modal dialogs, typing as a user does,
// reading files whole.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

// Creates the application object once, for tests linked with gtest_main.
inline void Ensure_Application() {
    static int argc = 1;
    static char arg0[] = "test";
    static char* argv[] = {arg0, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
}

// Runs `act` on the next modal dialog as soon as it is shown.
inline void When_Modal(std::function<void(QDialog*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(d);
        }
    });
    poll->start();
}

inline std::string Read_All(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Types `text` into a line edit as a user would (select all, then keys).
inline void Type_Into(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Opens the cell's editor, types `text` and leaves the cell.
inline void Type_Cell(QTableWidget* grid, int row, int column, const QString& text) {
    grid->setCurrentCell(row, column);
    grid->editItem(grid->item(row, column));
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    grid->setCurrentCell(row == 0 ? 1 : 0, column); // leaving the cell commits it
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Chooses an item of a drop-down cell.
inline void Choose_Cell(QTableWidget* grid, int row, int column, int item) {
    grid->setCurrentCell(row, column);
    grid->editItem(grid->item(row, column));
    auto* box = grid->viewport()->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(item);
    grid->setCurrentCell(row == 0 ? 1 : 0, column);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Clicks the check box drawn in a cell.
inline void Click_Cell_Box(QTableWidget* grid, int row, int column) {
    grid->scrollToItem(grid->item(row, column));
    QRect r = grid->visualItemRect(grid->item(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}
