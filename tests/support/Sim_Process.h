#pragma once
// The tests' one way to run converter-sim: started with its output in a log
// file (waiting on a child's pipe would keep the test busy), watched through
// that log, and ended as Ctrl+C or SIGTERM would end it, so it writes its
// dumps on the way out.
#include "Wait_For.h"

#include <QIODevice>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

class TSim_Process {
  public:
    TSim_Process() = default;
    ~TSim_Process() { Stop(); }
    TSim_Process(const TSim_Process&) = delete;
    TSim_Process& operator=(const TSim_Process&) = delete;

    // Starts converter-sim with `args`, its output into `log`; false when it
    // did not start within `start_ms`.
    bool Start(const QStringList& args, const std::string& log, int start_ms) {
        log_ = log;
        const QString file = QString::fromStdString(log_);
        process_.setStandardOutputFile(file);
        process_.setStandardErrorFile(file, QIODevice::Append);
        process_.start(QStringLiteral(KOLVEX_OUTPUT_DIR "/converter-sim"), args);
        return process_.waitForStarted(start_ms);
    }

    bool Running() const { return process_.state() != QProcess::NotRunning; }
    std::string Output() const {
        std::ifstream f(log_, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    // How often `marker` stands in the log so far.
    int Count(const std::string& marker) const {
        const std::string out = Output();
        int n = 0;
        for (auto at = out.find(marker); at != std::string::npos; at = out.find(marker, at + 1))
            ++n;
        return n;
    }
    // Waits until the log holds `marker` `times` times (true), or until
    // `ms` have passed or the simulator has ended without it (false).
    bool Wait_For_Output(const std::string& marker, int ms, int times = 1) const {
        return Wait_For([&] { return Count(marker) >= times || !Running(); },
                        std::chrono::milliseconds(ms), std::chrono::milliseconds(10)) &&
               Count(marker) >= times;
    }

    // Ends it (terminate, then kill after `term_ms`); its exit code, or -1
    // when it did not end by itself.
    int Stop(int term_ms = 5000, int kill_ms = 2000) {
        if (!Running())
            return Exit_Code();
        process_.terminate();
        if (!process_.waitForFinished(term_ms)) {
            process_.kill();
            process_.waitForFinished(kill_ms);
            return -1;
        }
        return Exit_Code();
    }
    int Exit_Code() const {
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    QProcess& Process() { return process_; }

  private:
    std::string log_;
    QProcess process_;
};
