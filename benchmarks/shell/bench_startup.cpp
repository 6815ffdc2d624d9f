// Time from process start to the configurator's main window being shown, and
// the peak memory at that moment. Each run is a fresh process (the figure
// includes loading the libraries); the parent prints each run and the median.
//   bench_shell_startup [runs]      (offscreen unless QT_QPA_PLATFORM is set)
#include "UApplication.h"
#include "UCreate_Windows.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// Seconds since boot at which this process started (/proc/self/stat field 22).
double Process_Start_Seconds() {
    std::ifstream in("/proc/self/stat");
    std::string all((std::istreambuf_iterator<char>(in)), {});
    std::istringstream rest(all.substr(all.rfind(')') + 2)); // fields from 3 on
    std::string field;
    for (int i = 3; i < 22 && rest >> field; ++i) {
    }
    unsigned long long ticks = 0;
    rest >> ticks;
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

double Boot_Seconds_Now() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

int Child(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TKolvex_Application app(argc, argv);
    QTemporaryDir dir;
    auto main_window = Create_Windows(QDir::toNativeSeparators(dir.path()).toStdString());
    main_window->show();
    QWindow* window = main_window->windowHandle();
    while (!window || !window->isExposed()) {
        app.processEvents(QEventLoop::AllEvents, 5);
        window = main_window->windowHandle();
    }
    app.processEvents(); // the first paint
    const double ms = (Boot_Seconds_Now() - Process_Start_Seconds()) * 1000.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.0f %.1f\n", ms, double(usage.ru_maxrss) / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--child")
        return Child(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<double> times, peaks;
    for (int i = 0; i < runs; ++i) {
        const std::string cmd = std::string("\"") + argv[0] + "\" --child";
        FILE* p = popen(cmd.c_str(), "r");
        double ms = 0, mb = 0;
        if (!p || std::fscanf(p, "%lf %lf", &ms, &mb) != 2) {
            std::fprintf(stderr, "run %d failed\n", i + 1);
            return 1;
        }
        pclose(p);
        std::printf("run %d: main window shown after %.0f ms, peak memory %.1f MB\n", i + 1, ms,
                    mb);
        times.push_back(ms);
        peaks.push_back(mb);
    }
    std::sort(times.begin(), times.end());
    std::sort(peaks.begin(), peaks.end());
    std::printf("median: %.0f ms to the main window (aim < 500 ms), peak %.1f MB (aim < 80 MB)\n",
                times[times.size() / 2], peaks[peaks.size() / 2]);
    return 0;
}
