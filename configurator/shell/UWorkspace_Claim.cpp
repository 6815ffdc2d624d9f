#include "UWorkspace_Claim.h"

#include "Platform.h"
#include "Sha256.h"
#include "UKolvexeFirmWare.h"
#include "UMessage.h"
#include "UState.h"
#include "UText.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>

#include <algorithm>

namespace {

// What a later start says and what the owner answers: anything else a peer
// sends is ignored.
const QByteArray Front_Request = "front\n";
const QByteArray Front_Answer = "ok\n";

QString User_Name() {
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    return user.isEmpty() ? QStringLiteral("-") : user;
}

} // namespace

QString Workspace_Server_Name(const std::string& dir_workspace) {
    // The canonical folder, so that two spellings of it meet. Two spellings
    // that differ in case still share the lock where the file system ignores
    // case; only their call to the front then fails, and the later start says
    // that another configurator works there.
    QString dir = QDir(QString::fromStdString(dir_workspace)).canonicalPath();
    if (dir.isEmpty())
        dir = QDir::cleanPath(QString::fromStdString(dir_workspace));
    const std::string key = (User_Name() + QLatin1Char('\n') + dir).toStdString();
    return QStringLiteral("kolvex-configurator-") +
           QString::fromStdString(kolvex::Sha256_Hex(key).substr(0, 24));
}

TWorkspace_Claim::TWorkspace_Claim(const std::string& dir_workspace, QObject* parent)
    : QObject(parent) {
    Lock = std::make_unique<QLockFile>(
        QDir(QString::fromStdString(dir_workspace)).filePath(QLatin1String(Workspace_Lock_Name)));
    // A lock is never stale by its age alone: a configurator may stay open for
    // days. It is stale when the process that made it is gone.
    Lock->setStaleLockTime(0);
    if (!Lock->tryLock(0)) {
        State_ = Lock->error() == QLockFile::LockFailedError ? TState::Taken : TState::Unguarded;
        return;
    }
    State_ = TState::Owned;
    // Only this user's programs may call; a socket left by a crash is ours to
    // remove, since we hold the lock.
    Server.setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = Workspace_Server_Name(dir_workspace);
    QLocalServer::removeServer(name);
    Server.listen(name);
    connect(&Server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = Server.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] { Answer(peer); });
        }
    });
}

TWorkspace_Claim::~TWorkspace_Claim() {
    Server.close();
    if (State_ == TState::Owned)
        Lock->unlock();
}

void TWorkspace_Claim::Answer(QLocalSocket* peer) {
    if (peer->bytesAvailable() < Front_Request.size())
        return;
    const QByteArray got = peer->read(Front_Request.size());
    if (got != Front_Request) {
        peer->abort();
        return;
    }
    if (On_Called)
        On_Called();
    peer->write(Front_Answer);
    peer->flush();
    peer->disconnectFromServer();
}

bool Call_Owner_To_Front(const std::string& dir_workspace, int wait_ms) {
    const QString name = Workspace_Server_Name(dir_workspace);
    platform::Let_Others_Come_To_Front();
    QElapsedTimer clock;
    clock.start();
    // The owner may have taken the lock a moment ago and not listen yet.
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(int(std::max<qint64>(1, wait_ms - clock.elapsed())))) {
            socket.write(Front_Request);
            socket.flush();
            QByteArray got;
            while (got.size() < Front_Answer.size() && clock.elapsed() < wait_ms &&
                   socket.waitForReadyRead(int(std::max<qint64>(1, wait_ms - clock.elapsed()))))
                got += socket.readAll();
            return got.startsWith(Front_Answer);
        }
        if (clock.elapsed() >= wait_ms)
            return false;
        QThread::msleep(50);
    }
}

void Bring_To_Front(QWidget* window) {
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
    QApplication::alert(window);
}

bool Claim_Workspace(std::unique_ptr<TFKolvexeFirmWare>& main_window,
                     std::unique_ptr<TWorkspace_Claim>& claim, int& exit_code, int wait_ms) {
    const std::string workspace = Kolvex.Dir_Workspace;
    claim = std::make_unique<TWorkspace_Claim>(workspace);
    if (claim->State() != TWorkspace_Claim::TState::Taken) {
        TFKolvexeFirmWare* window = main_window.get();
        claim->On_Called = [window] { Bring_To_Front(window); };
        return true;
    }
    main_window.reset();
    claim.reset();
    if (Call_Owner_To_Front(workspace, wait_ms)) {
        exit_code = 0;
        return false;
    }
    Show_Error(nullptr, Txt(53) + QLatin1Char('\n') + QString::fromStdString(workspace) +
                            QStringLiteral("\n\n") + Txt(54));
    exit_code = 1;
    return false;
}
