#pragma once
// converter-sim gateway run by a test: started on a bank or project folder,
// its output in a file, ended as Ctrl+C or SIGTERM would end it.
#include "../projectfiles/ProjectFixture.h"
#include "Wait_For.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <chrono>
#include <fstream>
#include <string>

// Bounds for a loaded machine: python-can's start is the slowest step.
inline constexpr int Start_Ms = 30000;
inline constexpr int Answer_Ms = 10000;

inline std::string Read_File(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// converter-sim gateway with its output in a file.
class TGateway {
  public:
    TGateway(const std::string& folder, QStringList args) : log_(dir_.Path("gateway.log")) {
        args.prepend(QString::fromStdString(folder));
        args.prepend(QStringLiteral("gateway"));
        p_.setProgram(QStringLiteral(KOLVEX_OUTPUT_DIR "/converter-sim"));
        p_.setArguments(args);
        p_.setStandardOutputFile(QString::fromStdString(log_));
        p_.setStandardErrorFile(QString::fromStdString(log_), QIODevice::Append);
        p_.start();
        ready_ = p_.waitForStarted(Start_Ms) && Wait_For_Output("ready", Start_Ms);
        const QRegularExpression tcp(
            QStringLiteral("(?:TCP on |\"modbus_tcp\":\")127\\.0\\.0\\.1:(\\d+)"));
        const auto m = tcp.match(QString::fromStdString(Output()));
        if (m.hasMatch())
            port_ = m.captured(1);
    }
    ~TGateway() { Stop(); }
    bool Ready() const { return ready_; }
    QString Port() const { return port_; }
    std::string Link() const { return dir_.Path("can"); }
    std::string Output() const { return Read_File(log_); }
    bool Wait_For_Output(const std::string& text, int ms = Answer_Ms, int times = 1) {
        return Wait_For(
                   [&] {
                       const std::string out = Output();
                       int n = 0;
                       for (auto at = out.find(text); at != std::string::npos;
                            at = out.find(text, at + 1))
                           ++n;
                       return n >= times || p_.state() == QProcess::NotRunning;
                   },
                   std::chrono::milliseconds(ms), std::chrono::milliseconds(10)) &&
               p_.state() == QProcess::Running;
    }
    // Ends it as Ctrl+C or SIGTERM would; its exit code.
    int Stop() {
        if (p_.state() == QProcess::NotRunning)
            return p_.exitStatus() == QProcess::NormalExit ? p_.exitCode() : -1;
        p_.terminate();
        if (!p_.waitForFinished(5000)) {
            p_.kill();
            p_.waitForFinished(2000);
            return -1;
        }
        return p_.exitStatus() == QProcess::NormalExit ? p_.exitCode() : -1;
    }

  private:
    TTemp_Project dir_;
    std::string log_;
    QProcess p_;
    bool ready_ = false;
    QString port_;
};
