// GetComPortList over all 100 COM numbers: as the console has them (a few
// mapped pseudo-terminals, the rest unmapped) and, for scale, with every
// number mapped. Each open of a port takes and drops the line library's lock
// file, which is most of what a mapped number costs.
#include "BenchSupport.h"

#include "platform/Timer.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {

constexpr double kGoalMs = 20;

bench::Summary TimeList(int mapped, int reps, int& found) {
    std::vector<std::unique_ptr<PtyPair>> ptys;
    QMap<int, QString> map;
    for (int n = 1; n <= mapped; ++n) {
        ptys.push_back(std::make_unique<PtyPair>());
        map.insert(n, QString::fromStdString(ptys.back()->slavePath()));
    }
    serial::QtSerialLibrary lib{serial::PortMap(map, {})};
    serial::cComm comm(lib);
    std::vector<double> ms;
    std::vector<std::int32_t> list;
    for (int i = 0; i < reps; ++i) {
        const auto t0 = bench::Clock::now();
        found = comm.GetComPortList(list);
        ms.push_back(bench::Ms(bench::Clock::now() - t0));
    }
    return bench::Summarize(ms);
}

}  // namespace

int main(int argc, char** argv) {
    const int reps = static_cast<int>(bench::Option(argc, argv, "reps", 20));
    const int few = static_cast<int>(bench::Option(argc, argv, "mapped", 4));
    QCoreApplication app(argc, argv);
    int foundFew = 0, foundAll = 0;
    const bench::Summary a = TimeList(few, reps, foundFew);
    const bench::Summary b = TimeList(serial::cComm::kMaxPorts, reps, foundAll);
    std::fprintf(
        stderr,
        "portlist: %d mapped (%d listed): median %.2f max %.2f ms; 100 mapped (%d listed): median %.2f max %.2f ms\n",
        few, foundFew, a.median, a.max, foundAll, b.median, b.max);
    const bool ran = foundFew == few && foundAll == serial::cComm::kMaxPorts;
    // The goal is for the console as it is set up (a few ports); every number
    // mapped shows what one port open costs, times a hundred.
    bench::PrintResult("GetComPortList, COM1 to COM100 (" + bench::Count(reps, "run") + ")",
                       std::to_string(few) + " ptys mapped: median " + bench::Fixed(a.median, 2) + " ms, worst " +
                           bench::Fixed(a.max, 2) + " ms (for scale, all 100 mapped: median " +
                           bench::Fixed(b.median, 0) + " ms)",
                       "< 20 ms", ran && a.max < kGoalMs);
    return ran ? 0 : 1;
}
