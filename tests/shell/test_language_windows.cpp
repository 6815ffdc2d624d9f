// The way back to English with the shipped language file, the page label
// after a switch, and message boxes that speak the user's language.
#include "shell_fixture.h"

#include <QAbstractButton>
#include <QTest>

#include <algorithm>

namespace {

void Ship_Languages(const fs::path& languages) {
    fs::create_directories(languages);
    const fs::path out = fs::path(KOLVEX_OUTPUT_DIR) / "LANGUAGE";
    for (const char* f : {"English.lng", "English.bmp", "Italiano.lng", "Italiano.bmp"})
        fs::copy_file(out / f, languages / f, fs::copy_options::overwrite_existing);
    // Five more, so that the two shipped ones land on different pages.
    for (const char* n : {"A", "B", "C", "D", "E"})
        Write_All(languages / (std::string(n) + ".lng"), "STR0 = x\r\n");
}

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
    When_Modal([&](QDialog* d) {
        auto* o = dynamic_cast<TFSoftOptions*>(d);
        QTest::mouseClick(o->Btn_Next, Qt::LeftButton);
        QLabel* it = Slot_Named(*o, QStringLiteral("Italiano"));
        ASSERT_NE(it, nullptr);
        QTest::mouseClick(it, Qt::LeftButton);
        page_after_switch = o->L_Page_Lang->text();
        QTest::mouseClick(o->Btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(m.Btn_Opz, Qt::LeftButton);
    EXPECT_EQ(page_after_switch, QStringLiteral("Pagina 2 / 2")) << "still the page shown";
    EXPECT_EQ(Kolvex.Language_Name, "Italiano");
    EXPECT_EQ(m.L_Step[0]->text(), QStringLiteral("Passo 1"));

    // The language page still offers English, with its own flag.
    messages.clear();
    When_Modal([&](QDialog* d) {
        auto* o = dynamic_cast<TFSoftOptions*>(d);
        QLabel* en = Slot_Named(*o, QStringLiteral("English"));
        ASSERT_NE(en, nullptr);
        const int k = int(std::find(o->L_L.begin(), o->L_L.end(), en) - o->L_L.begin());
        EXPECT_FALSE(o->I_L[std::size_t(k)]->isHidden()) << "English.bmp, no default flag here";
        QTest::mouseClick(en, Qt::LeftButton);
        EXPECT_EQ(o->L_Page_Lang->text(), QStringLiteral("Page 1 / 2"));
        QTest::mouseClick(o->Btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(m.Btn_Opz, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Conferma")) << "asked in Italian";
    EXPECT_EQ(messages[0].buttons, (QStringList{QStringLiteral("Sì"), QStringLiteral("No")}));
    EXPECT_EQ(Kolvex.Language_Name, "English");
    EXPECT_EQ(m.L_Step[0]->text(), QStringLiteral("Step 1"));
    m.close();
    EXPECT_NE(Read_All(dir / "Kolvex.xml").find("<language>English</language>"), std::string::npos);
}

TEST_F(Shell_Test, MessageBoxCaptionsAndButtonsFollowTheLanguage) {
    Ship_Languages(Languages());
    Write_All(dir / "Kolvex.xml",
              "<Conf_Settings><lastlang><language>Italiano</language></lastlang></Conf_Settings>");
    auto& m = Start();
    QTest::mouseClick(m.Btn_Prm_Gen, Qt::LeftButton); // no project: refused
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, TMsg_Kind::Error);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Errore"));
    EXPECT_EQ(messages[0].buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(messages[0].text, QStringLiteral("Progetto non valido"));

    // Every text this block adds has its Italian line.
    Load_Default_Texts();
    for (int i = 600; i < 700; ++i)
        if (Builtin_Text(i) != " ")
            Text_Table[std::size_t(i)] = "\x01";
    ASSERT_TRUE(Load_Language_File(Languages() / "Italiano.lng"));
    for (int i = 600; i < 700; ++i)
        EXPECT_NE(Text_Table[std::size_t(i)], "\x01") << "text " << i;
}

TEST_F(Shell_Test, RealMessageBoxShowsTheTableTexts) {
    Ship_Languages(Languages());
    Write_All(dir / "Kolvex.xml",
              "<Conf_Settings><lastlang><language>Italiano</language></lastlang></Conf_Settings>");
    Start();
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
    EXPECT_FALSE(Ask_Yes(nullptr, QStringLiteral("?")));
    EXPECT_EQ(title, QStringLiteral("Conferma"));
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("No"), QStringLiteral("Sì")}));
}
