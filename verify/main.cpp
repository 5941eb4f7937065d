// tapspire-verify CODE...: prints the score each code carries and tells which codes no game
// could have shown.

#include "reachable_scores.h"
#include "score_code.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// These values are promised to scripts in the text of kUsage, so the two must change together.
constexpr int kAllValid = 0;
constexpr int kSomeInvalid = 1;
constexpr int kUsageError = 2;
// An answer that could not be written is no answer: a script reading it must not take the
// status of the codes for it.
constexpr int kCannotWrite = 2;

// Printed through data(), which needs the terminating null that a string literal provides.
constexpr std::string_view kUsage =
    "usage: tapspire-verify CODE...\n"
    "Checks Tapspire Blitz score codes (TB-nnn-nnn-18nnn). For every valid code it prints the code\n"
    "and the score it carries, separated by one space; every invalid code gets one line on\n"
    "standard error saying why. Exit status: 0 all codes valid, 1 some code invalid, 2 usage error.\n"
    "\n"
    "  --help   show this help and exit\n";

// A code as it may be shown on one line: bytes outside printable ASCII written as \xNN.
std::string printable(std::string_view text)
{
    // The backslash is escaped too, as \x5c, so a typed "\x0a" cannot be mistaken for a real
    // newline, which is shown as \x0a.
    std::string shown;
    for (const char c : text) {
        // Where char is signed, a byte such as 0xc3 would be negative and print as ffffffc3,
        // overrunning the four characters planned for.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\\') {
            shown.push_back(c);
        } else {
            // Backslash, x, two hex digits and the terminating null.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        }
    }
    return shown;
}

std::string reason(const tapspire::CodeReading& reading)
{
    using tapspire::CodeVerdict;
    // Without a default case, compilers can warn when a new verdict has no text. The score is used
    // only for the two verdicts that concern it.
    switch (reading.verdict) {
    case CodeVerdict::BadShape:
        return "not a score code: expected TB-nnn-nnn-18nnn with digits for n";
    case CodeVerdict::BadCheckGroup:
        return "check group does not match: the code was mistyped or altered";
    case CodeVerdict::AboveMaximum:
        return "score " + std::to_string(reading.score) + " is above the most a game can give ("
             + std::to_string(tapspire::kMaxGameScore) + ")";
    case CodeVerdict::Unreachable:
        return "score " + std::to_string(reading.score) + " cannot be reached in any game";
    case CodeVerdict::Valid:
        break;
    }
    return {};
}

// The status to leave with once everything is printed.
int answered(int status)
{
    // Output is buffered, so a full disk may show only at this flush; ferror also catches a write
    // that failed earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "tapspire-verify: cannot write the answer: %s\n", std::strerror(errno));
        return kCannotWrite;
    }
    return status;
}

int usageError(const std::string& problem)
{
    std::fprintf(stderr, "tapspire-verify: %s\nTry 'tapspire-verify --help' for more information.\n",
                 problem.c_str());
    return kUsageError;
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<std::string_view> codes;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An empty argument is judged as a code, and so is anything after "--". A lone "-" before
        // that is an unknown option.
        if (optionsEnded || arg.empty() || arg.front() != '-') {
            codes.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help") {
            // Codes are only collected in this loop, so help or a bad option ends the run before
            // any code is answered.
            std::fputs(kUsage.data(), stdout);
            return answered(kAllValid);
        } else {
            return usageError("unknown option '" + printable(arg) + "'");
        }
    }
    if (codes.empty())
        return usageError("no score code given");

    int status = kAllValid;
    // Every code gets its answer even after an invalid one, and a later valid code does not set
    // the status back to 0.
    for (const auto code : codes) {
        const auto reading = tapspire::readScoreCode(code);
        if (reading.verdict == tapspire::CodeVerdict::Valid) {
            // A string_view carries its length and promises no terminating null, hence the
            // explicit precision.
            std::printf("%.*s %d\n", static_cast<int>(code.size()), code.data(), reading.score);
        } else {
            std::fprintf(stderr, "tapspire-verify: %s: %s\n", printable(code).c_str(), reason(reading).c_str());
            status = kSomeInvalid;
        }
    }
    return answered(status);
}
