// A frame table with 250 filled rows: time to open it (read the file, fill the
// table), to scroll through it, and to check and save it at OK. Aim: well
// under 100 ms each.
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>

#include "ULanguage.h"
#include "UMessage.h"
#include "UReceiveCANFrames_A.h"
#include "UState.h"

namespace {

void Write_250_Frames() {
    std::string rows;
    for (int i = 0; i < 250; ++i)
        rows += "<row CobID=\"0x" + std::to_string(100 + i) +
                "\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\" Cancel=\"Y\" Mnemonic=\"Frame " +
                std::to_string(i + 1) + " of the drive, speed and state words\"/>";
    std::ofstream(Kolvex.File_RCobDef, std::ios::binary)
        << "<COBID>" << rows << "</COBID><!--SW_VERSION = 2.004-->";
}

void BM_Open_250_Rows(benchmark::State& state) {
    TFReceiveCANFrames_A w;
    for (auto _ : state) {
        w.show(); // reads the file and fills the table
        state.PauseTiming();
        w.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Open_250_Rows)->Unit(benchmark::kMillisecond);

void BM_Scroll_250_Rows(benchmark::State& state) {
    TFReceiveCANFrames_A w;
    w.show();
    QScrollBar* bar = w.ASG->verticalScrollBar();
    for (auto _ : state) {
        for (int v = bar->minimum(); v <= bar->maximum(); v += bar->pageStep()) {
            bar->setValue(v);
            benchmark::DoNotOptimize(w.ASG->viewport()->grab()); // draws the visible rows
        }
        bar->setValue(0);
    }
}
BENCHMARK(BM_Scroll_250_Rows)->Unit(benchmark::kMillisecond);

void BM_Save_250_Rows(benchmark::State& state) {
    TFReceiveCANFrames_A w;
    for (auto _ : state) {
        state.PauseTiming();
        w.show();
        state.ResumeTiming();
        w.Btn_OK->click(); // checks every row, writes the file
    }
}
BENCHMARK(BM_Save_250_Rows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Load_Default_Texts();
    QTemporaryDir dir;
    Kolvex.Dir_Project = dir.path().toStdString();
    Set_Files(Kolvex);
    Write_250_Frames();
    Set_Message_Hook([](const TMessage_Call&) { return QMessageBox::Ok; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
