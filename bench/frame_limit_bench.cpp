// The frame limit against the busy loop, on the minimal example's picture (a 640 x 480 window
// cleared to blue with an orange square turning by GetFrameTime): frames a second, the share of
// frame-start intervals within 2 ms of the period, the process's processor time as a share of
// one core, and how long a message posted from another thread takes to reach the window
// procedure; then the same limit with empty frames, the loop's own share; then the limit again
// with the other core busy (a second process of this program spinning), as real machines are
// never idle. Usage: frame_limit_bench [SECONDS [FRAMES_PER_SECOND]] (default 10 s at 60).
#include "processor_time.h"
#include "tarvik/tarvik.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Tarvik;

namespace {

constexpr UINT PROBE_MESSAGE = WM_APP + 1;
constexpr double WITHIN = 0.002; // seconds: the tolerance of both interval and latency shares
constexpr std::size_t MAX_PROBES = 20000;
constexpr std::size_t MAX_FRAMES = 4000000;

struct Run {
    double seconds = 0;
    std::vector<double> frameStarts; // GetTime() at the start of each frame procedure
    double cpuSeconds = 0;
    std::vector<double> latencies;   // seconds from posting to the window procedure
};

// Module state of the benchmark: the run being measured and the probe messages in flight.
Run* current = nullptr;
double runEnds = 0;
float angle = 0;
LARGE_INTEGER counterFrequency;
std::vector<LONGLONG> postedAt(MAX_PROBES);
std::vector<LONGLONG> receivedAt(MAX_PROBES);
WNDPROC libraryProcedure = nullptr;

LONGLONG Counter()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Notes each probe's arrival, passes every other message to the library's window procedure.
LRESULT CALLBACK Probe(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == PROBE_MESSAGE) {
        if (wParam < MAX_PROBES) receivedAt[wParam] = Counter();
        return 0;
    }
    return CallWindowProcA(libraryProcedure, window, message, wParam, lParam);
}

// Notes the frame's start and ends the run when its time is up.
void CountFrame()
{
    const double now = GetTime();
    if (current->frameStarts.size() < MAX_FRAMES) current->frameStarts.push_back(now);
    if (now >= runEnds) PostQuitMessage(0);
}

// The minimal example's picture, the square turning at 90 degrees a second.
void DrawFrame()
{
    CountFrame();
    angle = std::fmod(angle + 90.0f * float(GetFrameTime()), 360.0f);
    glClearColor(0.05f, 0.1f, 0.65f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, Width, Height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(angle, 0, 0, 1);
    glColor3f(1.0f, 0.55f, 0.1f);
    glBegin(GL_QUADS);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
}

// Posts probes at irregular moments (3 to 20 ms apart) until told to stop; returns how many.
std::size_t SendProbes(const std::atomic<bool>& stop)
{
    unsigned seed = 12345;
    std::size_t sent = 0;
    while (!stop.load() && sent < MAX_PROBES) {
        seed = seed * 1103515245u + 12345u;
        Sleep(3 + (seed >> 16) % 18);
        receivedAt[sent] = 0;
        postedAt[sent] = Counter();
        PostMessageA(HWindow, PROBE_MESSAGE, sent, 0);
        ++sent;
    }
    return sent;
}

Run Measure(std::int32_t limit, double seconds, TVKProcedure frame = DrawFrame)
{
    Run run;
    run.frameStarts.reserve(MAX_FRAMES);
    current = &run;
    SetFrameLimit(limit);
    std::atomic<bool> stop{false};
    std::size_t sent = 0;
    const double cpuBefore = Bench::ProcessMs() / 1000;
    const double begins = GetTime();
    runEnds = begins + seconds;
    std::thread sender([&] { sent = SendProbes(stop); });
    SetGLMsgWithFPS(DCWindow, frame);
    stop = true;
    sender.join();
    MSG left; // probes posted after the quit message: handled here, not counted
    while (PeekMessageA(&left, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&left);
    run.seconds = GetTime() - begins;
    run.cpuSeconds = Bench::ProcessMs() / 1000 - cpuBefore;
    for (std::size_t i = 0; i < sent; ++i) {
        if (receivedAt[i] != 0 && receivedAt[i] - postedAt[i] >= 0)
            run.latencies.push_back(double(receivedAt[i] - postedAt[i]) /
                                    double(counterFrequency.QuadPart));
    }
    current = nullptr;
    return run;
}

double Percentile(std::vector<double> values, double share)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(share * double(values.size())))];
}

template <typename Holds>
double ShareWhere(const std::vector<double>& values, Holds holds)
{
    if (values.empty()) return 0;
    return double(std::count_if(values.begin(), values.end(), holds)) / double(values.size());
}

struct Figures {
    double fps, intervalsWithin, deviationP95, cpuShare, latencyP50, latencyP95, latencyWithin;
    std::size_t probes;
};

// The other core's load: this program started again with --spin, spinning until it is ended.
// Its processor time is its own, not counted in the measured process's.
class CoreSpinner {
public:
    CoreSpinner()
    {
        char self[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        std::string command = std::string("\"") + self + "\" --spin";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &process_))
            CloseHandle(process_.hThread);
        else
            process_.hProcess = nullptr;
        Sleep(200); // let it start spinning
    }
    ~CoreSpinner()
    {
        if (process_.hProcess == nullptr) return;
        TerminateProcess(process_.hProcess, 0);
        WaitForSingleObject(process_.hProcess, INFINITE);
        CloseHandle(process_.hProcess);
    }
    bool Running() const { return process_.hProcess != nullptr; }

private:
    PROCESS_INFORMATION process_ = {};
};

// The spinning process's work: count for ever (it is ended from outside).
int Spin()
{
    volatile std::uint64_t count = 0;
    for (;;) count = count + 1;
}

Figures Summarise(const Run& run, double period)
{
    Figures f{};
    const std::vector<double>& starts = run.frameStarts;
    std::vector<double> intervals, deviations;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        intervals.push_back(starts[i] - starts[i - 1]);
        deviations.push_back(std::fabs(intervals.back() - period));
    }
    f.deviationP95 = Percentile(deviations, 0.95);
    if (starts.size() > 1) f.fps = double(starts.size() - 1) / (starts.back() - starts.front());
    f.intervalsWithin =
        ShareWhere(intervals, [period](double d) { return std::fabs(d - period) <= WITHIN; });
    f.cpuShare = run.cpuSeconds / run.seconds;
    f.latencyP50 = Percentile(run.latencies, 0.50);
    f.latencyP95 = Percentile(run.latencies, 0.95);
    f.latencyWithin = ShareWhere(run.latencies, [](double d) { return d <= WITHIN; });
    f.probes = run.latencies.size();
    return f;
}

void Print(const char* name, const Figures& f, double seconds)
{
    std::printf("%-20s %4.1f s %8.2f fps, intervals: %5.1f %% within 2 ms of the period, p95 off"
                " by %.2f ms; cpu %5.1f %% of a core; message latency p50 %.2f ms p95 %.2f ms,"
                " %5.1f %% within 2 ms (%zu messages)\n",
                name, seconds, f.fps, 100 * f.intervalsWithin, 1e3 * f.deviationP95,
                100 * f.cpuShare,
                1e3 * f.latencyP50, 1e3 * f.latencyP95, 100 * f.latencyWithin, f.probes);
}

// The machine's load averages, where the system shows them (Linux's /proc under Wine, drive Z:).
void PrintLoad(const char* when)
{
    char text[128] = "not available";
    if (std::FILE* file = std::fopen("Z:\\proc\\loadavg", "r")) {
        if (!std::fgets(text, sizeof text, file)) std::snprintf(text, sizeof text, "unreadable");
        std::fclose(file);
    }
    text[std::strcspn(text, "\n")] = 0;
    std::printf("load averages %s: %s\n", when, text);
}

void PrintGoals(const char* name, const Figures& f, int fps)
{
    std::printf("goals at the limit, %s: %.2f fps within 1.5 of %d: %s; intervals within 2 ms"
                " %.1f %% >= 95: %s; cpu %.1f %% <= 10: %s; messages within 2 ms %.1f %% >= 95:"
                " %s\n",
                name, f.fps, fps, std::fabs(f.fps - fps) <= 1.5 ? "yes" : "no",
                100 * f.intervalsWithin, f.intervalsWithin >= 0.95 ? "yes" : "no",
                100 * f.cpuShare, f.cpuShare <= 0.10 ? "yes" : "no", 100 * f.latencyWithin,
                f.latencyWithin >= 0.95 ? "yes" : "no");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--spin") return Spin();
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int fps = argc > 2 ? std::atoi(argv[2]) : 60;
    if (!(seconds > 0) || fps < 1 || fps > 1000) {
        std::fprintf(stderr, "usage: frame_limit_bench [SECONDS [FRAMES_PER_SECOND 1-1000]]\n");
        return 2;
    }
    QueryPerformanceFrequency(&counterFrequency);
    OGLWindowSetting(ARROW, "", GENERIC, "");
    CreateOGLWindow("frame limit benchmark", 640, 480, 32, false);
    libraryProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(HWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Probe)));
    SetSwapInterval(0); // the limit alone paces the limited run

    PrintLoad("before");
    const double period = 1.0 / fps;
    const double busySeconds = std::min(seconds, 5.0);
    Measure(0, 0.5); // warm up the renderer
    const Figures busy = Summarise(Measure(0, busySeconds), period);
    const Figures limited = Summarise(Measure(fps, seconds), period);
    // The loop's own share: the same limit with frames that draw nothing.
    const Figures empty = Summarise(Measure(fps, busySeconds, CountFrame), period);
    Figures loaded{};
    bool spun = false;
    {
        CoreSpinner spinner;
        spun = spinner.Running();
        if (spun) loaded = Summarise(Measure(fps, seconds), period);
    }

    std::printf("frame limit %d (period %.2f ms) against the busy loop, %dx%d client\n", fps,
                1e3 * period, Width, Height);
    Print("busy loop (limit 0)", busy, busySeconds);
    Print("frame limit", limited, seconds);
    Print("limit, empty frames", empty, busySeconds);
    if (spun) Print("limit, core busy", loaded, seconds);
    else std::printf("limit, core busy: the spinning process could not be started\n");
    std::printf("ratios limited/busy: cpu %.3f, frames a second %.4f\n",
                busy.cpuShare > 0 ? limited.cpuShare / busy.cpuShare : 0.0,
                busy.fps > 0 ? limited.fps / busy.fps : 0.0);
    PrintLoad("after");
    PrintGoals("idle", limited, fps);
    if (spun) PrintGoals("other core busy", loaded, fps);
    DeleteOGLWindow();
    return 0;
}
