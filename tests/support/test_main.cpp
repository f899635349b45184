// The one main() of every test executable: an offscreen QApplication, then GoogleTest.
//
// With --lx_each_in_own_process the executable runs every test in a process of its own: each
// test gets a child forked from the parent as it stands after making its QApplication (one
// thread, no test run yet), and runs that test alone. A test that only passes because of what
// an earlier test left behind fails here, as under ctest, without paying the loader's, the
// sanitizers' and Qt's start-up once per test.
//   --lx_jobs=N      children at once (default 1)
//   --lx_timeout=S   seconds a test may take before it is killed (default 180)
// A child's output is kept in a file and printed only when its test fails; the exit status is 0
// only when every test passed or was skipped.
#include <QApplication>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

int runHere(int argc, char **argv)
{
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

// Removes "--name=value" or "--name" from argv; gives the value ("" for a bare flag), or
// nothing when the option is absent.
bool takeOption(int &argc, char **argv, const char *name, std::string &value)
{
    const size_t n = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, n) != 0 || (argv[i][n] != '\0' && argv[i][n] != '='))
            continue;
        value = argv[i][n] == '=' ? argv[i] + n + 1 : "";
        for (int j = i; j < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        return true;
    }
    return false;
}

struct Child
{
    std::string name;
    std::string log;
    std::chrono::steady_clock::time_point started;
    bool killed = false;
};

void printFile(const std::string &path)
{
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            std::fwrite(buffer, 1, got, stdout);
        std::fclose(f);
    }
}

int runEachInOwnProcess(int jobs, int timeoutSeconds)
{
    if (!GTEST_FLAG_GET(filter).empty() && GTEST_FLAG_GET(filter) != "*") {
        std::fprintf(stderr, "--lx_each_in_own_process runs every test; it takes no filter\n");
        return 2;
    }
    std::deque<std::string> queue;
    const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite &suite = *unit.GetTestSuite(s);
        const std::string suiteName = suite.name();
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const std::string name = suite.GetTestInfo(t)->name();
            // Disabled tests stay out, as a run without the flag leaves them.
            if (suiteName.rfind("DISABLED_", 0) == 0 || name.rfind("DISABLED_", 0) == 0 ||
                suiteName.find("/DISABLED_") != std::string::npos)
                continue;
            queue.push_back(suiteName + "." + name);
        }
    }
    const size_t total = queue.size();
    const char *tmp = std::getenv("TMPDIR");
    const std::string logDir = std::string(tmp && *tmp ? tmp : "/tmp");
    std::fflush(stdout);
    std::fflush(stderr);

    std::map<pid_t, Child> running;
    std::vector<std::string> failed;
    const auto start = [&](const std::string &name) {
        std::string log = logDir + "/lx-test-XXXXXX";
        const int fd = mkstemp(log.data());
        if (fd < 0) {
            std::fprintf(stderr, "cannot make a log file in %s: %s\n", logDir.c_str(),
                         std::strerror(errno));
            std::exit(2);
        }
        const pid_t pid = fork();
        if (pid < 0) {
            std::fprintf(stderr, "fork failed: %s\n", std::strerror(errno));
            std::exit(2);
        }
        if (pid == 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            close(fd);
            GTEST_FLAG_SET(filter, name);
            int rc = RUN_ALL_TESTS();
            // A name the filter does not select would pass without running anything.
            if (testing::UnitTest::GetInstance()->test_to_run_count() != 1) {
                std::printf("the filter %s selected no single test\n", name.c_str());
                rc = 3;
            }
            std::fflush(nullptr);
            // Static destructors and the sanitizers' exit work are skipped: the test is done.
            _exit(rc);
        }
        close(fd);
        running.emplace(pid, Child{name, log, std::chrono::steady_clock::now()});
    };
    const auto finish = [&](pid_t pid, int status) {
        const Child child = running.at(pid);
        running.erase(pid);
        const bool passed = !child.killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!passed) {
            failed.push_back(child.name);
            std::printf("---- %s failed in a process of its own (", child.name.c_str());
            if (child.killed)
                std::printf("killed after %d s", timeoutSeconds);
            else if (WIFSIGNALED(status))
                std::printf("signal %d", WTERMSIG(status));
            else
                std::printf("exit status %d", WEXITSTATUS(status));
            std::printf("); its output:\n");
            printFile(child.log);
            std::fflush(stdout);
        }
        unlink(child.log.c_str());
    };

    const auto began = std::chrono::steady_clock::now();
    while (!queue.empty() || !running.empty()) {
        while (!queue.empty() && int(running.size()) < jobs) {
            start(queue.front());
            queue.pop_front();
        }
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            finish(pid, status);
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        for (auto &[childPid, child] : running) {
            if (!child.killed && now - child.started > std::chrono::seconds(timeoutSeconds)) {
                child.killed = true;
                kill(childPid, SIGKILL);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("%zu tests, each in a process of its own: %zu failed, in %.1f s\n", total,
                failed.size(), seconds);
    for (const std::string &name : failed)
        std::printf("[  FAILED  ] %s\n", name.c_str());
    return failed.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string each;
    std::string jobs = "1";
    std::string timeout = "180";
    const bool eachInOwnProcess = takeOption(argc, argv, "--lx_each_in_own_process", each);
    takeOption(argc, argv, "--lx_jobs", jobs);
    takeOption(argc, argv, "--lx_timeout", timeout);
    ::testing::InitGoogleTest(&argc, argv);
    if (eachInOwnProcess) {
        QApplication app(argc, argv);
        return runEachInOwnProcess(std::max(1, std::atoi(jobs.c_str())),
                                   std::max(1, std::atoi(timeout.c_str())));
    }
    return runHere(argc, argv);
}
