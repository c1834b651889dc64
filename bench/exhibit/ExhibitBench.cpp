// Exhibit/Frame/720p/Cores:2 and /Cores:all: one frame of the exhibit as a visitor sees it: the
// camera picture (the synthetic view of the card, tracked), the specimen with two pieces out and
// the one moved out last selected and glowing, and the UI of the detail mode. A frame is one
// world step with its drawing, waited for to the end.
//
// The software rasterizer reads its thread count (LP_NUM_THREADS) once, when the context is
// made, so each variant plays in a child process of its own, pinned to its cores with the
// rasterizer's threads to match; the child plays a frame on each request and reports its time.
//
// Exhibit/Start: `refit run` headless from process start to its first frame drawn to the end,
// which its verbose log says; the process's exit afterwards is not counted. The project starts
// on its title screen; Exhibit/Start/ExhibitScene starts straight on the exhibit, which also
// loads the AR target and draws the synthetic camera view. Exhibit/Start/Window: the project in
// a window, to its first frame swapped in, on a virtual display of the benchmark's own (Xvfb,
// started once and not counted: a kiosk's display is up before the exhibit starts); skipped with
// a message where Xvfb is not installed.

#include "RegisterAll.h"
#include "highlight/GlowComposite.h"
#include "highlight/GlowController.h"
#include "highlight/GlowObjectCmd.h"
#include "highlight/PieceGlow.h"
#include "platform/ar/Tracking.h"
#include "platform/ar/cv/ImageTrackingSystem.h"
#include "platform/backends/Screen.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/gl/GlDevice.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace refit {
namespace {

using Clock = std::chrono::steady_clock;

// The exhibit in the detail of a piece, on the synthetic camera; throws when it cannot be set up.
struct ExhibitFrame {
    std::unique_ptr<World> world;
    std::unique_ptr<Screen> screen;

    ExhibitFrame() {
        registerAll();
        Log::instance().setEcho(false);
        world = std::make_unique<World>(REFIT_ASSETS_DIR);
        world->setProject(SceneFile::loadProject(world->assets()));
        world->loadScene("scenes/exhibit.json");
        screen = openScreen(*world, {.window = false, .width = 1280, .height = 720});
        screen->setScreenSize(1280, 720);
        ar::ArCameraOptions camera;
        camera.source = ar::ArCameraOptions::Source::Synthetic;
        camera.syntheticPath = "still";
        ar::ImageTrackingSystem::install(*world, camera);
        for (int i = 0; i < 300 && !tracked(); ++i)
            world->step(1.0f / 30);
        if (!tracked())
            throw std::runtime_error("the card was not found in 10 s of the synthetic view");
        click("UI/SliderPanel/Next Button");
        click("UI/SliderPanel/Next Button");
        world->advance(1.5, 1.0f / 30);
        click("UI/SliderPanel/Select Button");
        highlightSelected();
        world->advance(1.5, 1.0f / 30);
    }

    bool tracked() const {
        for (TrackedTarget* t : world->findComponents<TrackedTarget>(true))
            if (isFoundStatus(t->status()))
                return true;
        return false;
    }
    void click(const char* path) {
        SceneObject* o = world->findObject(path);
        Button* b = o ? o->getComponent<Button>() : nullptr;
        if (!b)
            throw std::runtime_error(std::string("no button ") + path);
        b->Click();
        world->step(1.0f / 30);
    }
    // The scene's own highlight of the selected piece when it has one; the command-list glow
    // on the piece moved out last otherwise.
    void highlightSelected() {
        if (world->findComponent<PieceGlow>(true) || world->findComponent<GlowObjectCmd>(true))
            return;
        SceneObject* piece =
            world->findObject("Image Target/Specimen Root/Specimen/Specimen/Piece_102");
        Camera* main = Camera::main(*world);
        if (!piece || !main)
            throw std::runtime_error("no piece or main camera to highlight");
        main->sceneObject().addComponent<GlowController>();
        main->sceneObject().addComponent<GlowComposite>();
        auto& glow = piece->addComponent<GlowObjectCmd>();
        glow.GlowColor = {1, 0.55f, 0.1f, 1};
        world->step(1.0f / 30);
        glow.StartGlow();
    }
    double play() {
        auto start = Clock::now();
        world->step(1.0f / 30);
        GlDevice::instance().finish();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

// A child process that plays exhibit frames on request: 'f' plays one and answers its seconds,
// 'q' (or a closed pipe) ends it. cores 0: all of them, the rasterizer's default.
class FrameServer {
public:
    explicit FrameServer(int cores) {
        int request[2], answer[2];
        if (pipe(request) != 0 || pipe(answer) != 0)
            throw std::runtime_error("no pipe for the frame server");
        pid_ = fork();
        if (pid_ < 0)
            throw std::runtime_error("cannot fork the frame server");
        if (pid_ == 0) {
            close(request[1]);
            close(answer[0]);
            serve(cores, request[0], answer[1]);
        }
        close(request[0]);
        close(answer[1]);
        to_ = request[1];
        from_ = answer[0];
        double ready = 0;
        if (read(from_, &ready, sizeof ready) != sizeof ready || ready < 0)
            throw std::runtime_error("the exhibit did not set up in the frame server");
    }
    ~FrameServer() {
        char quit = 'q';
        (void)!write(to_, &quit, 1);
        close(to_);
        close(from_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    double frame() {
        char play = 'f';
        double seconds = -1;
        if (write(to_, &play, 1) != 1 || read(from_, &seconds, sizeof seconds) != sizeof seconds)
            throw std::runtime_error("the frame server stopped");
        return seconds;
    }

private:
    [[noreturn]] static void serve(int cores, int in, int out) {
        if (cores > 0) {
            setenv("LP_NUM_THREADS", std::to_string(cores).c_str(), 1);
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int c = 0; c < cores; ++c)
                CPU_SET(c, &set);
            sched_setaffinity(0, sizeof set, &set);
        }
        double status = 0;
        try {
            ExhibitFrame exhibit;
            (void)!write(out, &status, sizeof status);
            char c = 0;
            while (read(in, &c, 1) == 1 && c == 'f') {
                double seconds = exhibit.play();
                (void)!write(out, &seconds, sizeof seconds);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "frame server: %s\n", e.what());
            status = -1;
            (void)!write(out, &status, sizeof status);
            _exit(1);
        }
        _exit(0);
    }

    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

void exhibitFrame(benchmark::State& state, int cores) {
    // One server per variant for all of the library's runs: its setup takes seconds.
    static std::map<int, std::unique_ptr<FrameServer>> servers;
    try {
        auto& server = servers[cores];
        if (!server)
            server = std::make_unique<FrameServer>(cores);
        for (auto _ : state)
            state.SetIterationTime(server->frame());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.counters["cores"] =
        cores > 0 ? cores : static_cast<double>(std::thread::hardware_concurrency());
}

// A virtual X display for as long as the object lives. Xvfb picks a free display number itself
// (-displayfd), so that runs side by side never race for one.
class PrivateDisplay {
public:
    // Empty name() when Xvfb is not installed or gave no display within 10 s; why() says which.
    PrivateDisplay() {
        int number[2];
        if (pipe(number) != 0) {
            why_ = "no pipe for Xvfb";
            return;
        }
        std::string fd = std::to_string(number[1]);
        const char* argv[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen", "0",
                              "1280x800x24", "-nolisten",  "tcp",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, number[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        int spawned =
            posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(number[1]);
        if (spawned != 0) {
            pid_ = -1;
            close(number[0]);
            why_ = "Xvfb is not installed: no display for the window";
            return;
        }
        std::string text;
        pollfd wait{number[0], POLLIN, 0};
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (text.find('\n') == std::string::npos && Clock::now() < deadline &&
               poll(&wait, 1, 100) >= 0) {
            char buffer[32];
            if (wait.revents == 0)
                continue;
            ssize_t n = read(number[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        close(number[0]);
        if (text.find('\n') == std::string::npos) {
            why_ = "Xvfb gave no display within 10 s";
            return;
        }
        name_ = ":" + text.substr(0, text.find('\n'));
    }
    ~PrivateDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    const std::string& name() const { return name_; }
    const std::string& why() const { return why_; }

private:
    pid_t pid_ = -1;
    std::string name_, why_;
};

// One start of the host: the seconds from spawning it to reading its "first frame is shown"
// line; negative when it failed or never said so. The process's exit is not counted. With a
// display, in a window on it; headless otherwise.
double startOnce(const std::string& target, const std::string& display = {}) {
    std::vector<const char*> argv{REFIT_HOST,     "--verbose", "run",
                                  target.c_str(), "--seconds", "0.001"};
    if (display.empty())
        argv.insert(argv.end(), {"--headless", "--dt", "0.001"});
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e)
        if (!display.empty() && !std::string_view(*e).starts_with("DISPLAY="))
            variables.emplace_back(*e);
    variables.push_back("DISPLAY=" + display);
    std::vector<char*> env;
    for (std::string& v : variables)
        env.push_back(v.data());
    env.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    auto start = Clock::now();
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, REFIT_HOST, &actions, nullptr, const_cast<char**>(argv.data()),
                              display.empty() ? environ : env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    double seconds = -1;
    std::string text;
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
        if (seconds < 0 && text.find("the first frame is shown") != std::string::npos)
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    close(out[0]);
    int status = 0;
    if (spawned == 0)
        waitpid(pid, &status, 0);
    return spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void exhibitStart(benchmark::State& state, const std::string& target) {
    for (auto _ : state) {
        double seconds = startOnce(target);
        if (seconds < 0) {
            state.SkipWithError("refit run failed or never showed a frame: " REFIT_HOST);
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void exhibitStartWindow(benchmark::State& state) {
    static PrivateDisplay display;
    if (display.name().empty()) {
        state.SkipWithError(("skipped: " + display.why()).c_str());
        return;
    }
    for (auto _ : state) {
        double seconds = startOnce(REFIT_ASSETS_DIR, display.name());
        if (seconds < 0) {
            state.SkipWithError("refit run in a window failed or never showed a frame");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

} // namespace
} // namespace refit

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("Exhibit/Frame/720p/Cores:2", refit::exhibitFrame, 2)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(2.0);
    benchmark::RegisterBenchmark("Exhibit/Frame/720p/Cores:all", refit::exhibitFrame, 0)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(2.0);
    benchmark::RegisterBenchmark("Exhibit/Start", refit::exhibitStart,
                                 std::string(REFIT_ASSETS_DIR))
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("Exhibit/Start/ExhibitScene", refit::exhibitStart,
                                 std::string(REFIT_ASSETS_DIR "/scenes/exhibit.json"))
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("Exhibit/Start/Window", refit::exhibitStartWindow)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
