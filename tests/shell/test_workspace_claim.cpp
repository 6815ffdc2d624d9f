// One configurator per workspace: a later start in the same folder brings the
// first to the front and ends; a lock left by a configurator that crashed
// does not keep the next start out.
#include "Linux_Only.h"
#include "UKolvexeFirmWare.h"
#include "ULanguage.h"
#include "UMessage.h"
#include "UState.h"
#include "UWorkspace_Claim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

std::string Folder(const QTemporaryDir& d, const char* sub = nullptr) {
    QString p = d.path();
    if (sub) {
        p = QDir(p).filePath(QLatin1String(sub));
        QDir().mkpath(p);
    }
    return p.toStdString();
}

} // namespace

TEST(Workspace_Claim, One_Owner_Per_Folder_Until_It_Ends) {
    QTemporaryDir tmp;
    const std::string a = Folder(tmp, "a"), b = Folder(tmp, "b");
    auto first = std::make_unique<TWorkspace_Claim>(a);
    EXPECT_EQ(first->State(), TWorkspace_Claim::TState::Owned);
    EXPECT_TRUE(fs::exists(fs::path(a) / Workspace_Lock_Name));
    TWorkspace_Claim second(a);
    EXPECT_EQ(second.State(), TWorkspace_Claim::TState::Taken);
    TWorkspace_Claim elsewhere(b);
    EXPECT_EQ(elsewhere.State(), TWorkspace_Claim::TState::Owned);
    EXPECT_NE(Workspace_Server_Name(a), Workspace_Server_Name(b));
    // Two spellings of one folder meet.
    EXPECT_EQ(Workspace_Server_Name(a), Workspace_Server_Name(a + "/../a/"));
    first.reset();
    TWorkspace_Claim after(a);
    EXPECT_EQ(after.State(), TWorkspace_Claim::TState::Owned);
}

TEST(Workspace_Claim, The_Owner_Comes_Forward_Only_When_Asked_In_Its_Words) {
    QTemporaryDir tmp;
    const std::string ws = Folder(tmp);
    TWorkspace_Claim owner(ws);
    ASSERT_EQ(owner.State(), TWorkspace_Claim::TState::Owned);
    int called = 0;
    owner.On_Called = [&] { ++called; };

    struct Case {
        const char* name;
        QByteArray said;
        int calls;
        QByteArray answer;
    } cases[] = {
        {"asked", "front\n", 1, "ok\n"},
        {"anything else", "rm -rf\n", 0, ""},
        {"too little", "fr", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        called = 0;
        QLocalSocket peer;
        peer.connectToServer(Workspace_Server_Name(ws));
        ASSERT_TRUE(peer.waitForConnected(5000));
        peer.write(c.said);
        peer.flush();
        QByteArray got;
        // The owner answers from the event loop; a peer it refuses is dropped.
        [[maybe_unused]] const bool ended = QTest::qWaitFor(
            [&] {
                got += peer.readAll();
                return got.size() >= 3 || peer.state() == QLocalSocket::UnconnectedState;
            },
            c.calls > 0 ? 5000 : 500);
        EXPECT_EQ(called, c.calls);
        EXPECT_EQ(got, c.answer);
    }
}

TEST(Workspace_Claim, A_Caller_Is_Told_When_Nobody_Answers) {
    QTemporaryDir tmp;
    const std::string ws = Folder(tmp);
    // No owner at all.
    EXPECT_FALSE(Call_Owner_To_Front(ws, 300));
    // An owner that takes the call but never answers (its program hangs).
    QLocalServer silent;
    QLocalServer::removeServer(Workspace_Server_Name(ws));
    ASSERT_TRUE(silent.listen(Workspace_Server_Name(ws)));
    EXPECT_FALSE(Call_Owner_To_Front(ws, 300));
}

// What main() does with the claim: the first start works on; a later one
// whose owner does not answer says so, with the folder, and ends with 1.
TEST(Workspace_Claim, A_Start_Whose_Owner_Does_Not_Answer_Says_So_And_Ends) {
    QTemporaryDir tmp;
    const std::string ws = QDir::toNativeSeparators(tmp.path()).toStdString();
    std::vector<TMessage_Call> said;
    Set_Message_Hook([&](const TMessage_Call& call) {
        said.push_back(call);
        return QMessageBox::Ok;
    });
    auto first_window = std::make_unique<TFKolvexeFirmWare>(ws);
    std::unique_ptr<TWorkspace_Claim> first;
    int code = -1;
    ASSERT_TRUE(Claim_Workspace(first_window, first, code, 300));
    EXPECT_EQ(first->State(), TWorkspace_Claim::TState::Owned);
    ASSERT_TRUE(first->On_Called);
    first->On_Called(); // comes to the front; nothing is said
    EXPECT_TRUE(said.empty());

    // The owner's event loop does not run here, as in a program that hangs.
    auto second_window = std::make_unique<TFKolvexeFirmWare>(ws);
    std::unique_ptr<TWorkspace_Claim> second;
    EXPECT_FALSE(Claim_Workspace(second_window, second, code, 300));
    EXPECT_EQ(code, 1);
    EXPECT_EQ(second_window, nullptr); // nothing it queued runs
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].kind, TMsg_Kind::Error);
    EXPECT_TRUE(said[0].text.startsWith(
        QStringLiteral("Another configurator is already working in this folder:\n") +
        QString::fromStdString(Kolvex.Dir_Workspace)))
        << said[0].text.toStdString();
    EXPECT_TRUE(said[0].text.contains(QStringLiteral("did not come to the front")));
    Set_Message_Hook({});
}

#ifndef KOLVEX_CONFIGURATOR
#define KOLVEX_CONFIGURATOR ""
#endif

// The real program, started twice in one workspace, then after a crash.
TEST(Workspace_Claim, A_Second_Configurator_Process_Ends_And_A_Crash_Leaves_No_Block) {
    KOLVEX_LINUX_ONLY(
        "the program is copied into a workspace of its own with the Qt of the system");
    QTemporaryDir tmp;
    const QString ws = QDir(tmp.path()).filePath(QStringLiteral("ws"));
    QDir().mkpath(ws);
    const QString program = QDir(ws).filePath(QStringLiteral("configurator"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KOLVEX_CONFIGURATOR), program));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // No user data folder of this machine may hold the workspace instead.
    env.insert(QStringLiteral("HOME"), tmp.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(tmp.path()).filePath(QStringLiteral("data")));
    auto start = [&](QProcess& p) {
        p.setProcessEnvironment(env);
        p.setProgram(program);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start();
        ASSERT_TRUE(p.waitForStarted(10000));
    };
    // A start on a loaded machine takes seconds: the bound is generous, the
    // wait ends as soon as the owner answers.
    auto owner_answers = [&] {
        return QTest::qWaitFor([&] { return Call_Owner_To_Front(ws.toStdString(), 500); }, 30000);
    };

    QProcess first;
    start(first);
    ASSERT_TRUE(owner_answers());
    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill(); // as a crash: nothing is cleaned up
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_TRUE(QFile::exists(QDir(ws).filePath(QLatin1String(Workspace_Lock_Name))));
    QProcess third;
    start(third);
    EXPECT_TRUE(owner_answers());
    EXPECT_EQ(third.state(), QProcess::Running);
    third.kill();
    third.waitForFinished(10000);
}
