// The way back to English with the shipped language file, the page label
// after a switch, and message boxes that speak the user's language.
#include "shell_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QTabWidget>
#include <QTest>

#include <algorithm>

namespace {

void Ship_Languages(const fs::path& languages) {
    fs::create_directories(languages);
    const fs::path out = fs::path(KOLVEX_OUTPUT_DIR) / "LANGUAGE";
    // Names and flags are copied together, because a test looks for the English flag; the made-up
    // languages get no picture. A missing shipped file makes copy_file throw, which fails the test
    // at once.
    for (const char* f : {"English.lng", "English.bmp", "Italiano.lng", "Italiano.bmp"})
        fs::copy_file(out / f, languages / f, fs::copy_options::overwrite_existing);
    // Five more, so that the two shipped ones land on different pages.
    for (const char* n : {"A", "B", "C", "D", "E"})
        Write_All(languages / (std::string(n) + ".lng"), "STR0 = x\r\n");
}

// Searches only the labels that are not hidden, so a language on another page is not found and the
// result is null. Callers check for null before they click.
QLabel* Slot_Named(TFSoftOptions& o, const QString& name) {
    for (auto* l : o.L_L)
        if (!l->isHidden() && l->text() == name)
            return l;
    return nullptr;
}

} // namespace

TEST_F(Shell_Test, ItalianAndBackToEnglishWithTheShippedFile) {
    Ship_Languages(Languages());
    auto& m = Start();
    answer = QMessageBox::Yes;
    QString page_after_switch;
    // The handler is set up before the click on Btn_Opz, because that click opens the dialog and
    // the lines after it need the dialog already handled and closed.
    When_Modal([&](QDialog* d) {
        auto* o = dynamic_cast<TFSoftOptions*>(d);
        QTest::mouseClick(o->Btn_Next, Qt::LeftButton);
        QLabel* it = Slot_Named(*o, QStringLiteral("Italiano"));
        ASSERT_NE(it, nullptr);
        QTest::mouseClick(it, Qt::LeftButton);
        // Read while the dialog is still open and before OK, to catch what the label says right
        // after the switch.
        page_after_switch = o->L_Page_Lang->text();
        QTest::mouseClick(o->Btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(m.Btn_Opz, Qt::LeftButton);
    // Italiano was picked on the second page. A switch that went back to the first page, or only
    // reset the label, would give "Pagina 1 / 2" here.
    EXPECT_EQ(page_after_switch, QStringLiteral("Pagina 2 / 2")) << "still the page shown";
    EXPECT_EQ(Kolvex.Language_Name, "Italiano");
    EXPECT_EQ(m.L_Step[0]->text(), QStringLiteral("Passo 1"));

    // The language page still offers English, with its own flag.
    messages.clear();
    When_Modal([&](QDialog* d) {
        auto* o = dynamic_cast<TFSoftOptions*>(d);
        // No click on Btn_Next this time: English has to be among the slots the dialog opens with,
        // which the label check below confirms as page 1 of 2.
        QLabel* en = Slot_Named(*o, QStringLiteral("English"));
        ASSERT_NE(en, nullptr);
        // L_L and I_L run in parallel, so the position of the name label is also the position of
        // its flag. If English is the third label, k is 2 and I_L[2] is its flag.
        const int k = int(std::find(o->L_L.begin(), o->L_L.end(), en) - o->L_L.begin());
        EXPECT_FALSE(o->I_L[std::size_t(k)]->isHidden()) << "English.bmp, no default flag here";
        QTest::mouseClick(en, Qt::LeftButton);
        // The label is already English before OK is pressed, so the click on the language alone
        // changes the dialog's texts.
        EXPECT_EQ(o->L_Page_Lang->text(), QStringLiteral("Page 1 / 2"));
        QTest::mouseClick(o->Btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(m.Btn_Opz, Qt::LeftButton);
    // The list was emptied before this second visit, so the one entry belongs to the way back to
    // English and not to the first switch.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Conferma")) << "asked in Italian";
    EXPECT_EQ(messages[0].buttons, (QStringList{QStringLiteral("Sì"), QStringLiteral("No")}));
    EXPECT_EQ(Kolvex.Language_Name, "English");
    EXPECT_EQ(m.L_Step[0]->text(), QStringLiteral("Step 1"));
    m.close();
    // The settings file is read only after the main window was closed, the point by which the
    // choice has to be on disk.
    EXPECT_NE(Read_All(dir / "Kolvex.xml").find("<language>English</language>"), std::string::npos);
}

TEST_F(Shell_Test, MessageBoxCaptionsAndButtonsFollowTheLanguage) {
    Ship_Languages(Languages());
    // Written before Start, so that the configurator comes up in Italian without a visit to the
    // options dialog.
    Write_All(dir / "Kolvex.xml",
              "<Conf_Settings><lastlang><language>Italiano</language></lastlang></Conf_Settings>");
    auto& m = Start();
    QTest::mouseClick(m.Btn_Prm_Gen, Qt::LeftButton); // no project: refused
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, TMsg_Kind::Error);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Errore"));
    EXPECT_EQ(messages[0].buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(messages[0].text, QStringLiteral("Progetto non valido"));

    // Every text of the shared messages' block has its Italian line.
    Load_Default_Texts();
    // Puts a marker in each slot from 900 to 999 that has a built-in text; slots whose built-in
    // text is a single space are left alone. Loading the Italian file must then overwrite each
    // marker. If the file had no line for 905, say, slot 905 would still hold "\x01" and the loop
    // below would name it.
    for (int i = 900; i < 1000; ++i)
        if (Builtin_Text(i) != " ")
            Text_Table[std::size_t(i)] = "\x01";
    ASSERT_TRUE(Load_Language_File(Languages() / "Italiano.lng"));
    for (int i = 900; i < 1000; ++i)
        EXPECT_NE(Text_Table[std::size_t(i)], "\x01") << "text " << i;
}

namespace {
// Lets an exception escape from event delivery itself, so that it reaches the application object
// and not a window that could handle it.
class TThrowing_Anything : public QObject {
  public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw 42; // no std::exception: no text of its own
        return QObject::event(e);
    }
};
} // namespace

TEST_F(Shell_Test, AnErrorWithoutTextIsReportedInTheUsersLanguage) {
    Ship_Languages(Languages());
    Write_All(dir / "Kolvex.xml",
              "<Conf_Settings><lastlang><language>Italiano</language></lastlang></Conf_Settings>");
    Start();
    TThrowing_Anything target;
    QEvent event(QEvent::User);
    // sendEvent delivers at once, within this call. The exception therefore has to be caught on
    // the way back, or it would leave the test body, and the message is already recorded when the
    // next line counts it.
    QCoreApplication::sendEvent(&target, &event);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Errore"));
    EXPECT_EQ(messages[0].text, QStringLiteral("Errore imprevisto."));
}

TEST_F(Shell_Test, RealMessageBoxShowsTheTableTexts) {
    Ship_Languages(Languages());
    Write_All(dir / "Kolvex.xml",
              "<Conf_Settings><lastlang><language>Italiano</language></lastlang></Conf_Settings>");
    Start();
    // Emptied only after Start, so a message during start-up would still be answered by the hook
    // and not wait for a click.
    Set_Message_Hook({}); // the real box this time
    QStringList buttons;
    QString title;
    When_Modal([&](QDialog* d) {
        title = d->windowTitle();
        for (auto* b : d->findChildren<QAbstractButton*>())
            buttons << b->text();
        auto* box = qobject_cast<QMessageBox*>(d);
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::No)->click();
    });
    // Ask_Yes returns only when the handler has clicked No, so the title and the button texts are
    // filled in by the time they are compared.
    EXPECT_FALSE(Ask_Yes(nullptr, QStringLiteral("?")));
    EXPECT_EQ(title, QStringLiteral("Conferma"));
    // The order in which the buttons are found does not matter here, so the list is sorted to
    // match the expected one.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("No"), QStringLiteral("Sì")}));
}

// Run by hand (--gtest_also_run_disabled_tests) to look at the windows in
// English and Italian: KOLVEX_SHOT_DIR names the folder of the pictures.
TEST_F(Shell_Test, DISABLED_Screenshots_Of_Languages_And_Messages) {
    const QString out = qEnvironmentVariable("KOLVEX_SHOT_DIR", QStringLiteral("/tmp"));
    Ship_Languages(Languages());
    for (const char* name : {"zeta", "Beta", "alpha", ".hidden", "Harbour crane 2"})
        fs::create_directories(Projects() / name);
    auto& m = Start();
    m.show();
    Set_Message_Hook({});
    // Prepares the picture of the next dialog and must be called before the call that opens it.
    // The name is captured by value, because the handler runs after this lambda has returned and
    // its argument may be gone by then.
    auto shoot_next = [&](const QString& name) {
        When_Modal([&, name](QDialog* d) {
            // Runs the event loop for a moment so that the dialog is laid out and painted before
            // it is grabbed.
            QTest::qWait(30);
            d->grab().save(out + "/" + name + ".png");
            // A box with several buttons is a question and is closed with No, so nothing is
            // confirmed; a box with one button is closed with OK. Other dialogs are rejected.
            if (auto* box = qobject_cast<QMessageBox*>(d))
                box->button(box->buttons().size() > 1 ? QMessageBox::No : QMessageBox::Ok)->click();
            else
                d->reject();
        });
    };
    for (const char* language : {"English", "Italiano"}) {
        const QString tag = QString::fromLatin1(language).left(2).toLower();
        // Switches the language directly, without the options dialog: the name and the text table
        // come first, since Change_Language then has to show the new texts in the main window.
        Kolvex.Language_Name = language;
        Load_Language(Kolvex.Language_Name, Kolvex.Dir_Language);
        m.Change_Language();
        shoot_next("settings_bad_" + tag);
        Show_Error(&m, Txt(47) + "\nKolvex.xml is not readable XML\n\n" + Txt(48) +
                           "\n/opt/kolvex/Kolvex.xml.bad\n\n" + Txt(50));
        shoot_next("moved_" + tag);
        Show_Info(&m,
                  Txt(52) + "\nC:\\Users\\tecnico\\AppData\\Roaming\\Norvane\\Kolvex Configurator");
        shoot_next("question_" + tag);
        Ask_Yes(&m, Txt(316) + "English" + Txt(317) + "Italiano" + Txt(318));
        shoot_next("open_conf_" + tag);
        QTest::mouseClick(m.Btn_Open, Qt::LeftButton);
        When_Modal([&](QDialog* d) {
            auto* o = dynamic_cast<TFSoftOptions*>(d);
            QTest::qWait(30);
            d->grab().save(out + "/options_p1_" + tag + ".png");
            QTest::mouseClick(o->Btn_Next, Qt::LeftButton);
            QTest::qWait(30);
            d->grab().save(out + "/options_p2_" + tag + ".png");
            o->PC_Options->setCurrentIndex(1);
            o->CB_En_Con->setChecked(true);
            o->CB_Update->setChecked(true);
            // The text is put in by hand, so the picture shows the label whatever the state of a
            // real update check.
            o->LL_Check_Update->setText(Txt(322));
            o->LL_Check_Update->show();
            QTest::qWait(30);
            d->grab().save(out + "/options_asking_" + tag + ".png");
            d->reject();
        });
        QTest::mouseClick(m.Btn_Opz, Qt::LeftButton);
    }
}
