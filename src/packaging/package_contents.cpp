/*
 * Builds the whole package in memory as one ordered list of folders and files. Case texts and
 * samples pass through judge_text, so the statement shows the same text the data files hold. Case
 * names are computed once for all cases and then looked up by position, while the sample numbers
 * decide which folder a case goes to. Nothing is written here; the order of the pushes is the
 * order of the entries.
 */
#include "packaging/package_contents.hpp"

#include "case_files/package_layout.hpp"
#include "command_line/limit_options.hpp"
#include "packaging/input_validator.hpp"
#include "packaging/model_solution.hpp"
#include "packaging/statement.hpp"

#include <algorithm>

namespace cases {

// Takes one line per round and copies its tokens, so "1  2", CR, LF, LF, "3" becomes "1 2", an
// empty line and "3", each ended by a line feed. Empty lines are kept, since dropping them would
// change which line a token is on. An empty text stays empty and gets no line end.
std::string judge_text(std::string_view text) {
    std::string result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a further line feed the rest is the last line, and emptying the text ends the
        // loop. A text that ends in a line feed therefore gains no extra line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
        bool first = true;
        for (std::size_t at = 0; at < line.size();) {
            if (is_blank(line[at])) {
                ++at;
                continue;
            }
            std::size_t token_end = at;
            while (token_end < line.size() && !is_blank(line[token_end])) {
                ++token_end;
            }
            // The space goes before every token but the first, so none is left at the end of a
            // line.
            if (!first) {
                result += ' ';
            }
            result += line.substr(at, token_end - at);
            first = false;
            at = token_end;
        }
        result += '\n';
    }
    return result;
}

std::vector<PackageFile> package_files(const PackageSettings& settings,
                                       const std::vector<CaseTexts>& cases) {
    std::vector<int> numbers;
    for (const CaseTexts& texts : cases) {
        numbers.push_back(texts.case_number);
    }
    // The names are matched to cases by index below, so numbers must keep the order of cases.
    const std::vector<std::string> names = package_case_names(numbers);
    const auto is_sample = [&](int number) {
        return std::find(settings.sample_cases.begin(), settings.sample_cases.end(), number) !=
               settings.sample_cases.end();
    };
    std::vector<SampleTexts> samples;
    for (const CaseTexts& texts : cases) {
        if (is_sample(texts.case_number)) {
            samples.push_back({judge_text(texts.input), judge_text(texts.answer)});
        }
    }

    std::vector<PackageFile> files;
    files.push_back({"problem.yaml", problem_yaml(settings.metadata, settings.memory_limit_mib)});
    files.push_back({".timelimit", seconds_value_text(settings.time_limit) + "\n"});
    const StatementFigures figures{settings.metadata.title, settings.time_limit,
                                   settings.memory_limit_mib};
    files.push_back({"problem_statement/", "", true});
    files.push_back({"problem_statement/problem.en.tex",
                     settings.statement ? statement_text(*settings.statement)
                                        : statement_latex(figures)});
    files.push_back({"problem_statement/problem.html", statement_html(figures, samples)});
    files.push_back({"input_validators/", "", true});
    files.push_back({"input_validators/validate.cpp", input_validator_source()});
    files.push_back({"submissions/", "", true});
    // Put first so that "accepted" is the first verdict found, and the model the first file in it.
    std::vector<Submission> submissions = {
        {"accepted", std::string(model_solution_name), std::string(model_solution_source())}};
    submissions.insert(submissions.end(), settings.submissions.begin(),
                       settings.submissions.end());
    // Grouped by verdict, in the order the verdicts are first given, the model's first.
    std::vector<std::string> verdicts;
    for (const Submission& submission : submissions) {
        if (std::find(verdicts.begin(), verdicts.end(), submission.verdict_folder) ==
            verdicts.end()) {
            verdicts.push_back(submission.verdict_folder);
        }
    }
    // One pass per verdict keeps a folder's files together: after the model, a wrong_answer and
    // another accepted submission, the accepted folder lists the model and the latter before
    // wrong_answer begins.
    for (const std::string& verdict : verdicts) {
        files.push_back({"submissions/" + verdict + "/", "", true});
        for (const Submission& submission : submissions) {
            if (submission.verdict_folder == verdict) {
                files.push_back({"submissions/" + verdict + "/" + submission.file_name,
                                 submission.source});
            }
        }
    }

    const std::string data(package_data_folder);
    // The parent of the case folders needs its own entry ahead of them: "data/secret" gives
    // "data/".
    files.push_back({data.substr(0, data.find('/')) + "/", "", true});
    for (const bool sample : {true, false}) {
        const std::string folder(sample ? package_sample_folder : package_data_folder);
        // Without samples their folder is left out altogether, while the other folder is listed
        // even if it stays empty.
        if (sample && samples.empty()) {
            continue;
        }
        files.push_back({folder + "/", "", true});
        for (std::size_t index = 0; index < cases.size(); ++index) {
            if (is_sample(cases[index].case_number) != sample) {
                continue;
            }
            // index counts over all cases, not over the current group, so a case's name does not
            // depend on which cases are samples.
            const std::string stem = folder + "/" + names[index];
            files.push_back(
                {stem + std::string(package_input_suffix), judge_text(cases[index].input)});
            files.push_back(
                {stem + std::string(package_answer_suffix), judge_text(cases[index].answer)});
        }
    }
    return files;
}

} // namespace cases
