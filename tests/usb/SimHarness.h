#pragma once
// Starts converter-sim in usb mode in a folder of its own, waits until its
// port is published, and stops it (so it writes its dumps) when asked or at the end.
#include "Sim_Process.h"
#include "Temp_Dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

class TSim {
  public:
    // Only the folder: for runs against a port that does not exist.
    struct No_Simulator {};
    explicit TSim(No_Simulator) {}

    explicit TSim(QStringList extra = {}, int drop_ms = 50) {
        QStringList args = {QStringLiteral("usb"),
                            QStringLiteral("--link"),
                            Path("port"),
                            QStringLiteral("--dump-dir"),
                            Path("dump"),
                            QStringLiteral("--drop-ms"),
                            QString::number(drop_ms)};
        args += extra;
        ready_ = sim_.Start(args, File("sim.log"), 5000) && Wait_For_Output("->", 5000);
    }
    ~TSim() { Stop(); }

    bool Ready() const { return ready_; }
    std::string Port() const { return Path("port").toStdString(); }
    // A file in the test's own folder.
    QString Path(const char* name) const { return QString::fromStdString(File(name)); }
    std::string File(const char* name) const { return (dir_ / name).string(); }

    // Ends the simulator; it writes its dumps on the way out.
    void Stop() { sim_.Stop(5000, 2000); }
    std::string Dump(const char* name) const { return Read(Path("dump") + "/" + name); }
    QString Output() const { return QString::fromStdString(sim_.Output()); }

    static std::string Read(const QString& path) {
        std::ifstream f(path.toStdString(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    void Put(const char* name, const std::string& bytes) const {
        QDir().mkpath(QFileInfo(Path(name)).absolutePath());
        std::ofstream(File(name), std::ios::binary) << bytes;
    }

    // Waits until the simulator's log holds `marker` `times` times.
    bool Wait_For_Output(const char* marker, int ms, int times = 1) {
        return sim_.Wait_For_Output(marker, ms, times);
    }

  private:
    TTemp_Dir dir_{"kolvex-usb-sim"};
    TSim_Process sim_;
    bool ready_ = false;
};

// Bytes that differ from block to block, so a misplaced block shows.
inline std::string Pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = char((i * 131 + seed * 17 + (i >> 7)) & 0xFF);
    return s;
}
