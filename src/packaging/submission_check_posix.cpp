/*
 * Checks a request for a submission, then builds and grades the submission in a scratch folder.
 * submission_refusal splits and checks the option's value; grade_submission later writes the
 * source out, compiles it unless it is Python, and passes the resulting command to grade_solution
 * with the verdict that its folder stands for. A source that does not compile is an ordinary
 * result with a reason, whereas a scratch file that cannot be written throws.
 */
#include "packaging/submission_check.hpp"

#include "case_files/package_layout.hpp"
#include "failure.hpp"
#include "grading/grader.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

// Handed to the compiler, so that it runs with this program's own environment.
extern char** environ;

namespace cases {

namespace {

// Takes a name from submission_verdicts(). There is no error result: "accepted" and any unknown
// name both end at the last line, so a verdict added to that list needs a branch here too.
VerdictKind verdict_of_folder(std::string_view folder) {
    if (folder == "wrong_answer") {
        return VerdictKind::wrong_answer;
    }
    if (folder == "time_limit_exceeded") {
        return VerdictKind::time_limit_exceeded;
    }
    if (folder == "run_time_error") {
        return VerdictKind::runtime_error;
    }
    return VerdictKind::accepted;
}

// Runs the compiler with its messages into `log`; its exit status, or -1 if it cannot start.
int run_compiler(const std::vector<std::string>& command, const std::filesystem::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order they are added. Standard output has to be the log before it is
    // duplicated to standard error, or the compiler's messages would go to this program's own
    // error stream.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> arguments;
    for (const std::string& word : command) {
        // posix_spawnp wants pointers to non-const char but does not change the words. They point
        // into `command`, which outlives the call.
        arguments.push_back(const_cast<char*>(word.c_str()));
    }
    arguments.push_back(nullptr);
    pid_t child = 0;
    const int started =
        posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return -1;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        // A signal handled during the wait interrupts waitpid without the child having ended, so
        // the wait is taken up again.
        if (errno != EINTR) {
            return -1;
        }
    }
    // A compiler ended by a signal has no exit status and gives -1 as well.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first line of the log with "error" anywhere in it, as in "sum.cpp:3:5: error: ..."; warnings
// and notes before it are passed over. It is empty when no line matches or the log cannot be read.
std::string first_error(const std::filesystem::path& log) {
    std::ifstream file(log);
    for (std::string line; std::getline(file, line);) {
        if (line.find("error") != std::string::npos) {
            return line;
        }
    }
    return "";
}

} // namespace

const std::vector<std::string_view>& submission_verdicts() {
    static const std::vector<std::string_view> verdicts = {
        "accepted", "wrong_answer", "time_limit_exceeded", "run_time_error"};
    return verdicts;
}

std::optional<std::string> submission_refusal(std::string_view value, SubmissionRequest& request) {
    // Splits at the first equals sign, so the path may hold more of them: "accepted=x=1/a.cpp"
    // gives the path "x=1/a.cpp".
    const std::size_t equals = value.find('=');
    const std::string verdict(value.substr(0, equals));
    const auto& verdicts = submission_verdicts();
    std::string list;
    for (const std::string_view name : verdicts) {
        list += (list.empty() ? "" : ", ") + std::string(name);
    }
    // Refuses a value without an equals sign or with nothing after it. An empty verdict, as in
    // "=a.cpp", gets past this and is refused by the next check.
    if (equals == std::string_view::npos || equals + 1 == value.size()) {
        return "--submission takes VERDICT=PATH, not " + std::string(value);
    }
    if (std::find(verdicts.begin(), verdicts.end(), verdict) == verdicts.end()) {
        return "--submission takes a VERDICT of " + list + ", not " + verdict;
    }
    // Filled in before the file's name is checked, so `request` holds a usable answer only when no
    // refusal is returned.
    request.verdict_folder = verdict;
    request.path = std::string(value.substr(equals + 1));
    // The comparison is case-sensitive: "a.CPP" is refused.
    const std::string extension = request.path.extension().string();
    if (extension != ".cpp" && extension != ".py") {
        return "--submission " + std::string(value) +
               ": a judge builds a .cpp source (g++ -O2 -std=gnu++23 -static) or runs a .py one "
               "(python3); no other kind";
    }
    if (!is_package_file_name(request.path.filename().string())) {
        return "--submission " + std::string(value) +
               ": a file name in a package takes letters, digits, '_', '.' and '-', and starts "
               "and ends with a letter or digit";
    }
    return std::nullopt;
}

SubmissionGrade grade_submission(const Submission& submission, const PackageSettings& settings,
                                 const std::filesystem::path& package,
                                 const std::filesystem::path& scratch, ProcessRunner& runner) {
    // A folder for each verdict keeps two submissions of the same file name under different
    // verdicts from overwriting each other's source, program and log.
    const std::filesystem::path folder = scratch / submission.verdict_folder;
    std::filesystem::create_directories(folder);
    const std::filesystem::path source = folder / submission.file_name;
    {
        // Binary mode keeps the bytes as given. The block closes the file before a compiler or
        // interpreter opens it, and the flush brings a failed write to light while it can still be
        // reported.
        std::ofstream file(source, std::ios::binary);
        file << submission.source;
        if (!file.flush()) {
            throw Failure("cannot write " + display_path(source));
        }
    }
    GradingSettings grading;
    grading.cases_folder = package;
    grading.time_limit = settings.time_limit;
    grading.memory_limit_mib = settings.memory_limit_mib;
    grading.expected = verdict_of_folder(submission.verdict_folder);
    if (source.extension() == ".py") {
        grading.command = {"python3", source.string()};
    } else {
        // The program is named after the source without its extension, so "sum.cpp" is built as
        // "sum" and its messages go to "sum.cpp.log".
        const std::filesystem::path program = folder / source.stem();
        std::vector<std::string> command = {std::string(judge_cpp_compiler)};
        command.insert(command.end(), std::begin(judge_cpp_flags), std::end(judge_cpp_flags));
        command.insert(command.end(), {"-o", program.string(), source.string()});
        const std::filesystem::path log = folder / (submission.file_name + ".log");
        const int built = run_compiler(command, log);
        if (built != 0) {
            // A negative status has no log worth quoting. Otherwise the first error line is the
            // reason, and if there is none the summary is just "does not build".
            std::string reason = built < 0 ? "g++ cannot be run" : first_error(log);
            return {false, "does not build" + (reason.empty() ? "" : ": " + reason)};
        }
        grading.command = {program.string()};
    }
    std::string summary;
    // Each line that grade_solution reports replaces the one before, so the last one stays as the
    // summary.
    const bool earned = grade_solution(grading, runner, scratch,
                                       [&summary](const std::string& line) { summary = line; });
    return {earned, summary};
}

} // namespace cases
