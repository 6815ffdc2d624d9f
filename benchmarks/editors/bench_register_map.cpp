// A register map of 4096 registers over 250 frames: time to open it (read
// the frame and map files, fill the lists), to fill an empty map through the
// spreadsheet paste (the import's line rules), to save it at OK, and to open
// the saved map again. Aim: below 100 ms each.
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>

#include "UDefineRecCAN.h"
#include "ULanguage.h"
#include "UMessage.h"
#include "UState.h"

namespace {

constexpr int Frames = 250;
constexpr int Registers = 4096;

void Write_Frames() {
    std::string rows;
    for (int i = 0; i < Frames; ++i)
        rows += "<row CobID=\"0x" + std::to_string(100 + i) +
                "\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\" Cancel=\"Y\" Mnemonic=\"Frame " +
                std::to_string(i + 1) + "\"/>";
    std::ofstream(Kolvex.File_RCobDef, std::ios::binary)
        << "<COBID>" << rows << "</COBID><!--SW_VERSION = 2.004-->";
}

// Spreadsheet cells: address, frame, high byte, low byte.
QString Paste_Text() {
    QString text = QStringLiteral("Address\tFrame\tHigh\tLow\n");
    for (int i = 0; i < Registers; ++i) {
        int pair = (i / Frames) % 4;
        text += QStringLiteral("%1\t%2\t%3\t%4\n")
                    .arg(i)
                    .arg(i % Frames + 1)
                    .arg(2 * pair + 1)
                    .arg(2 * pair + 2);
    }
    return text;
}

void Remove_Map() {
    std::remove(Kolvex.File_RInfoCob.c_str());
}

void BM_Fill_By_Paste(benchmark::State& state) {
    const QString text = Paste_Text();
    TFDefineRecCAN w;
    for (auto _ : state) {
        state.PauseTiming();
        Remove_Map();
        w.show();
        state.ResumeTiming();
        w.Paste_Registers(text);
        state.PauseTiming();
        if (w.Frames()[0].Lista_Mod_Reg.size() * Frames < Registers)
            state.SkipWithError("the paste took too few registers");
        w.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Fill_By_Paste)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    const QString text = Paste_Text();
    TFDefineRecCAN w;
    for (auto _ : state) {
        state.PauseTiming();
        Remove_Map();
        w.show();
        w.Paste_Registers(text);
        state.ResumeTiming();
        w.Btn_OK->click(); // writes the map file
    }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_Open_Saved(benchmark::State& state) {
    {
        TFDefineRecCAN w;
        Remove_Map();
        w.show();
        w.Paste_Registers(Paste_Text());
        w.Btn_OK->click();
    }
    TFDefineRecCAN w;
    for (auto _ : state) {
        w.show(); // reads both files, fills the frame list
        state.PauseTiming();
        std::size_t n = 0;
        for (const TCAN_Frame& f : w.Frames())
            n += f.Lista_Mod_Reg.size();
        if (n != Registers)
            state.SkipWithError("the saved map does not hold every register");
        w.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Open_Saved)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Load_Default_Texts();
    QTemporaryDir dir;
    Kolvex.Dir_Project = dir.path().toStdString();
    Set_Files(Kolvex);
    Write_Frames();
    Set_Message_Hook([](const TMessage_Call&) { return QMessageBox::Ok; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("aim: each of open, fill, save and reopen of %d registers over %d frames below "
                "100 ms\n",
                Registers, Frames);
    return 0;
}
