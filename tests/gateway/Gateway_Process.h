#pragma once
// converter-sim gateway run by a test: started on a bank or project folder,
// its output in a file, ended as Ctrl+C or SIGTERM would end it.
#include "../projectfiles/ProjectFixture.h"
#include "Sim_Process.h"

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
        ready_ = sim_.Start(args, log_, Start_Ms) && Wait_For_Output("ready", Start_Ms);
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
    std::string Output() const { return sim_.Output(); }
    // The text seen `times` times while the gateway still runs.
    bool Wait_For_Output(const std::string& text, int ms = Answer_Ms, int times = 1) {
        return sim_.Wait_For_Output(text, ms, times) && sim_.Running();
    }
    // Ends it as Ctrl+C or SIGTERM would; its exit code.
    int Stop() { return sim_.Stop(5000, 2000); }

  private:
    TTemp_Project dir_;
    std::string log_;
    TSim_Process sim_;
    bool ready_ = false;
    QString port_;
};
