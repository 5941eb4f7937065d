// Runs the real tapspire-verify as a user would and checks its output and exit status.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts tapspire-verify with `args` and the file actions given, which it destroys; its pid, or
// -1 if it could not be started.
pid_t spawnVerify(const std::vector<std::string>& args, posix_spawn_file_actions_t& actions)
{
    std::vector<std::string> argStrings{TAPSPIRE_VERIFY_PATH};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : -1;
}

// `stdoutPath` names where standard output goes instead of a file the test reads back.
Outcome runVerify(const std::vector<std::string>& args, const char* stdoutPath = nullptr)
{
    char outPath[] = "/tmp/verify-out-XXXXXX";
    char errPath[] = "/tmp/verify-err-XXXXXX";
    const int outFd = mkstemp(outPath);
    const int errFd = mkstemp(errPath);
    EXPECT_GE(outFd, 0);
    EXPECT_GE(errFd, 0);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutPath != nullptr)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath, O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    Outcome outcome;
    if (const pid_t pid = spawnVerify(args, actions); pid > 0) {
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    close(outFd);
    close(errFd);
    outcome.out = slurp(outPath);
    outcome.err = slurp(errPath);
    std::remove(outPath);
    std::remove(errPath);
    return outcome;
}

TEST(VerifyCommand, ValidCodesPrintCodeAndScoreInArgumentOrderAndExit0)
{
    const Outcome run = runVerify({"TB-171-650-18573", "TB-186-360-18529", "TB-186-200-18416"});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "TB-171-650-18573 12345\nTB-186-360-18529 0\nTB-186-200-18416 151000\n");
    EXPECT_EQ(run.err, "");
}

struct BadRun {
    const char* code;
    const char* stderrLine;
};

void PrintTo(const BadRun& bad, std::ostream* os)
{
    *os << bad.stderrLine;
}

class VerifyRefuses : public testing::TestWithParam<BadRun> {};

TEST_P(VerifyRefuses, OneCodeWithOneLineOnStderrAndExit1)
{
    const BadRun& bad = GetParam();

    const Outcome run = runVerify({bad.code});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string(bad.stderrLine) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    EachReason, VerifyRefuses,
    testing::Values(
        BadRun{"TB-186-360-1852",
               "tapspire-verify: TB-186-360-1852: not a score code: expected TB-nnn-nnn-18nnn with digits for n"},
        BadRun{"TB-186-360-18\x01\\9",
               "tapspire-verify: TB-186-360-18\\x01\\x5c9: not a score code: expected TB-nnn-nnn-18nnn with "
               "digits for n"},
        // Bytes at both edges of printable ASCII: DEL and the bytes above it are control or
        // half a character on a terminal, and are escaped like the controls below a space.
        BadRun{"TB-186-360-18\x7f\x1f\x80\xff 9",
               "tapspire-verify: TB-186-360-18\\x7f\\x1f\\x80\\xff 9: not a score code: expected "
               "TB-nnn-nnn-18nnn with digits for n"},
        BadRun{"TB-186-360-18528",
               "tapspire-verify: TB-186-360-18528: check group does not match: the code was mistyped or altered"},
        BadRun{"TB-473-670-18079", "tapspire-verify: TB-473-670-18079: score 150999 cannot be reached in any game"},
        BadRun{"TB-899-540-18416",
               "tapspire-verify: TB-899-540-18416: score 151001 is above the most a game can give (151000)"}));

TEST(VerifyCommand, MixedCodesPrintTheValidOnesReportTheOthersAndExit1)
{
    const Outcome run = runVerify({"TB-186-360-18529", "TB-890-610-18529", "TB-626-370-18866", "nonsense"});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "TB-186-360-18529 0\nTB-626-370-18866 1880\n");
    EXPECT_EQ(run.err, "tapspire-verify: TB-890-610-18529: score 8 cannot be reached in any game\n"
                       "tapspire-verify: nonsense: not a score code: expected TB-nnn-nnn-18nnn with digits for n\n");
}

TEST(VerifyCommand, DoubleDashLetsTheNextArgumentsBeCodes)
{
    const Outcome run = runVerify({"--", "TB-186-360-18529", "-x"});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "TB-186-360-18529 0\n");
    EXPECT_EQ(run.err, "tapspire-verify: -x: not a score code: expected TB-nnn-nnn-18nnn with digits for n\n");
}

TEST(VerifyCommand, HelpPrintsUsageOnStdoutAndExits0)
{
    const Outcome run = runVerify({"--help"});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("usage: tapspire-verify CODE...\n", 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
}

struct UsageError {
    std::vector<std::string> args;
    const char* firstLine;
};

void PrintTo(const UsageError& usage, std::ostream* os)
{
    *os << usage.firstLine;
}

class VerifyUsage : public testing::TestWithParam<UsageError> {};

TEST_P(VerifyUsage, IsAUsageErrorWithExit2AndNoOutput)
{
    const UsageError& usage = GetParam();

    const Outcome run = runVerify(usage.args);

    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string(usage.firstLine) + "\nTry 'tapspire-verify --help' for more information.\n");
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, VerifyUsage,
    testing::Values(UsageError{{}, "tapspire-verify: no score code given"},
                    UsageError{{"--", }, "tapspire-verify: no score code given"},
                    UsageError{{"-v", "TB-186-360-18529"}, "tapspire-verify: unknown option '-v'"},
                    UsageError{{"TB-186-360-18529", "--version"}, "tapspire-verify: unknown option '--version'"},
                    UsageError{{"-"}, "tapspire-verify: unknown option '-'"},
                    UsageError{{"-\x7f~"}, "tapspire-verify: unknown option '-\\x7f~'"}));

} // namespace

// Standard output on a full disk: whatever the codes, the answer did not reach its reader.
TEST(VerifyCommand, AnswerThatCannotBeWrittenExits2WithTheReason)
{
    const std::vector<std::string> manyValid(2000, "TB-186-200-18416");
    for (const auto& args : {std::vector<std::string>{"TB-186-360-18529"}, std::vector<std::string>{"--help"},
                             std::vector<std::string>{"TB-186-360-18529", "TB-186-360-18528"}, manyValid}) {
        SCOPED_TRACE(args.front() + " and " + std::to_string(args.size() - 1) + " more");
        const Outcome run = runVerify(args, "/dev/full");

        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("tapspire-verify: cannot write the answer: No space left on device\n"), std::string::npos)
            << run.err;
    }
}

namespace {

// Fills a pipe to the brim without waiting, leaves its write end as it found it, and returns how
// much it wrote.
size_t fillPipe(int writeFd)
{
    const int flags = fcntl(writeFd, F_GETFL);
    fcntl(writeFd, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, '#');
    size_t filled = 0;
    for (ssize_t n; (n = write(writeFd, block.data(), block.size())) > 0;)
        filled += static_cast<size_t>(n);
    fcntl(writeFd, F_SETFL, flags);
    return filled;
}

// Reads `count` bytes, or everything up to the end when `count` is 0.
std::string readPipe(int readFd, size_t count = 0)
{
    std::string text;
    char block[4096];
    while (count == 0 || text.size() < count) {
        const size_t want = count == 0 ? sizeof block : std::min(sizeof block, count - text.size());
        const ssize_t n = read(readFd, block, want);
        if (n <= 0)
            break;
        text.append(block, static_cast<size_t>(n));
    }
    return text;
}

// Whether the process sits in a write(2) to its standard error, as the kernel reports it.
bool writingToStderr(pid_t pid)
{
    std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string fd;
    syscall >> number >> fd;
    return number == 1 && fd == "0x2";
}

} // namespace

// A non-blocking standard output whose reader falls behind, then catches up: the first part of the
// answer is refused (EAGAIN), the last part goes through. Part of the answer is lost all the same,
// so the status must say so. Standard error is held full until the test has emptied standard
// output, so the order is the same on every run: refused while the codes before the invalid one
// are printed, room again for the rest.
TEST(VerifyCommand, AnswerRefusedPartWayThenAcceptedExits2WithTheReason)
{
    int out[2];
    int err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    const size_t outFilling = fillPipe(out[1]);
    fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) | O_NONBLOCK);
    const size_t errFilling = fillPipe(err[1]);

    // Far more than one buffer of answers before the invalid code, a line after it.
    std::vector<std::string> args(2000, "TB-186-200-18416");
    args.emplace_back("TB-186-360-18528");
    args.emplace_back("TB-186-360-18529");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    const pid_t pid = spawnVerify(args, actions);
    ASSERT_GT(pid, 0);
    close(out[1]);
    close(err[1]);

    // The invalid code's line waits on the full standard error: by then every answer before it
    // has met the full standard output.
    int wstatus = 0;
    while (!writingToStderr(pid)) {
        ASSERT_EQ(waitpid(pid, &wstatus, WNOHANG), 0) << "exited before reporting the invalid code";
        usleep(1000);
    }
    // Whatever the program wrote to standard output so far came after the filling; only the
    // filling is taken off, then standard error is let go.
    const std::string lostFilling = readPipe(out[0], outFilling);
    ASSERT_EQ(lostFilling, std::string(outFilling, '#'));
    readPipe(err[0], errFilling);
    const std::string said = readPipe(err[0]);
    const std::string answered = readPipe(out[0]);
    close(out[0]);
    close(err[0]);
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);

    // The last line did get through once there was room: only the earlier ones were lost.
    EXPECT_NE(answered.find("TB-186-360-18529 0\n"), std::string::npos) << answered.size() << " bytes";
    EXPECT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 2);
    EXPECT_NE(said.find("tapspire-verify: cannot write the answer: "), std::string::npos) << said;
}
