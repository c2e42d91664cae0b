/*
 * Grades one command on the cases of a folder, one after another on a single runner. The case
 * numbers are checked before anything is run; then each case loads its answer, runs the command in
 * a new working folder, and is judged by how the run ended and, if that gives no verdict, by its
 * output. The runs share one scratch folder and reuse the same paths in it, so a case must be
 * judged and cleaned up before the next one starts. Trouble such as an unreadable file is thrown
 * as Failure instead of becoming a verdict.
 */
#include "grading/grader.hpp"

#include "case_files/case_discovery.hpp"
#include "case_files/case_format.hpp"
#include "case_files/case_reader.hpp"
#include "failure.hpp"
#include "grading/token_compare.hpp"
#include "grading/verdict.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace cases {

namespace {

constexpr std::size_t shown_error_bytes = 100;

// Removes a folder a run may have worked in. A run can leave folders without the owner's write
// permission, whose entries remove_all cannot unlink; the owner gets it back on each first.
void remove_run_tree(const std::filesystem::path& root, std::error_code& error) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (fs::recursive_directory_iterator entry(root, ignored), end; !ignored && entry != end;
         entry.increment(ignored)) {
        // Not through a symbolic link: that could reach folders the run does not own.
        if (entry->symlink_status(ignored).type() == fs::file_type::directory) {
            // The walk goes into a folder only at the next increment, so its rights are restored
            // before it is opened.
            fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(root, error);
}

// A private folder for the captures and the working folders, removed with its content at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::filesystem::path& parent) {
        // mkdtemp overwrites the six X in place, so it needs a writable buffer, and the name is
        // stored only afterwards. If it fails, the constructor throws and the destructor does not
        // run, so no removal is tried.
        std::string name = (parent / "grade-solution-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            throw Failure("cannot make a temporary folder in " + parent.string() + ": " +
                          std::generic_category().message(errno));
        }
        path_ = name;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        remove_run_tree(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A capture whose size cannot be had counts as empty.
std::uint64_t size_or_zero(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

std::string first_line_of(std::string_view text) {
    // One byte more than the limit is kept so that a longer line is still over the limit when
    // shown_bytes gets it: a line of 250 bytes arrives as 101.
    text = text.substr(0, std::min(text.size(), shown_error_bytes + 1));
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    return shown_bytes(text, shown_error_bytes);
}

std::optional<TokenMismatch> compare_output(const std::filesystem::path& path,
                                            std::string_view expected) {
    TokenComparer comparer(expected);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw Failure("cannot read the output capture " + path.string());
    }
    std::vector<char> chunk(1 << 16);
    // The last read is usually short and sets the fail state, yet its gcount bytes still have to
    // be fed. Reading stops early once the comparer has decided, so a large output need not be
    // read to its end.
    while (!comparer.decided() && file) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        comparer.feed({chunk.data(), static_cast<std::size_t>(file.gcount())});
    }
    // Reaching the end sets eof and fail but not bad, so only a real read error is thrown here.
    if (file.bad()) {
        throw Failure("cannot read the output capture " + path.string());
    }
    return comparer.finish();
}

std::vector<int> case_numbers(const std::filesystem::path& folder) {
    const CaseFolder listed = discover_cases(folder);
    // Meant as a case, but no case can have its number: grading around it would hide it.
    if (!listed.oversized.empty()) {
        throw Failure("folder " + folder.string() + ": " + listed.oversized.front() +
                      ": the case number is larger than " + std::to_string(max_case_number) +
                      ", so no case can be numbered so");
    }
    std::vector<int> numbers;
    for (const DiscoveredCase& found : listed.cases) {
        if (found.has_input != found.has_answer) {
            const int number = found.case_number;
            throw Failure("folder " + folder.string() + ": case " + std::to_string(number) +
                          " has " +
                          (found.has_input ? input_file_name(number) : answer_file_name(number)) +
                          " but no " +
                          (found.has_input ? answer_file_name(number) : input_file_name(number)));
        }
        numbers.push_back(found.case_number);
    }
    if (numbers.empty()) {
        throw Failure("folder " + folder.string() + " holds no cases (no .N.in with its .N.out)");
    }
    return numbers;
}

// What a run must not see: the cases folder (one cover, whatever the number of cases; the
// command stays visible where it lies in it) and the grader's scratch space.
std::vector<std::filesystem::path> hidden_paths(const GradingSettings& settings,
                                                const ScratchFolder& scratch) {
    return {settings.cases_folder, scratch.path()};
}

CaseResult grade_case(const GradingSettings& settings, const RunLimits& limits, int case_number,
                      ProcessRunner& runner, const ScratchFolder& scratch,
                      const std::vector<std::filesystem::path>& hidden) {
    const std::string answer_name = answer_file_name(case_number);
    // Loaded before the run, so an answer that cannot be read costs no run.
    const std::string expected =
        PlatformFiles().load(settings.cases_folder / answer_name, answer_name,
                             max_answer_file_size(rules_of_case(case_number), max_element_count));
    RunRequest request{settings.command,
                       scratch.path() / "work",
                       settings.cases_folder / input_file_name(case_number),
                       scratch.path() / "output",
                       scratch.path() / "error",
                       limits,
                       hidden};
    std::error_code error;
    // create_directory returns false without an error when the folder is there already, hence the
    // second wording. A leftover is refused because this run would see its files.
    if (!std::filesystem::create_directory(request.working_folder, error)) {
        throw Failure("cannot make the working folder " + request.working_folder.string() + ": " +
                      (error ? error.message() : "it exists"));
    }
    const RunReport report = runner.run(request);
    remove_run_tree(request.working_folder, error);
    if (error) {
        throw Failure("cannot remove the working folder " + request.working_folder.string() + ": " +
                      error.message());
    }
    const RunTraces traces{size_or_zero(request.output), report.error_size,
                           first_line_of(report.error_start)};
    // An ending with a verdict of its own wins, and the output is then not compared.
    if (auto verdict = verdict_of_ending(report, limits, traces)) {
        return {case_number, std::move(*verdict), report};
    }
    if (const auto mismatch = compare_output(request.output, expected)) {
        return {case_number, {VerdictKind::wrong_answer, mismatch->description()}, report};
    }
    return {case_number, {VerdictKind::accepted, ""}, report};
}

} // namespace

RunLimits run_limits(const GradingSettings& settings) {
    // A limit of 200 ms gives 1200 ms of wall time, as three times the limit is only 600; a limit
    // of 2 s gives 6 s. Memory of 256 MiB is shifted to 268435456 bytes.
    const auto wall =
        std::max(settings.time_limit * 3, settings.time_limit + std::chrono::seconds(1));
    return {settings.time_limit, wall, settings.memory_limit_mib << 20, output_limit_bytes,
            settings.process_limit};
}

bool grade_solution(const GradingSettings& settings, ProcessRunner& runner,
                    const std::filesystem::path& scratch_parent, const ReportLine& report) {
    const std::vector<int> numbers = case_numbers(settings.cases_folder);
    const RunLimits limits = run_limits(settings);
    const ScratchFolder scratch(scratch_parent);
    const auto hidden = hidden_paths(settings, scratch);
    std::vector<CaseResult> results;
    for (const int number : numbers) {
        results.push_back(grade_case(settings, limits, number, runner, scratch, hidden));
        // Checked before the line is reported, so that an interrupt seen here keeps the case it
        // may have spoilt out of the report.
        runner.stop_if_interrupted();
        report(case_line(results.back()));
    }
    runner.stop_if_interrupted();
    report(summary_line(results, limits));
    // all_of is true for no results, but case_numbers has already refused a folder without cases.
    return std::all_of(results.begin(), results.end(), [](const CaseResult& result) {
        return result.verdict.kind == VerdictKind::accepted;
    });
}

} // namespace cases
