#include "packaging/package_contents.hpp"

#include "case_files/package_layout.hpp"
#include "command_line/limit_options.hpp"

namespace cases {

std::string judge_text(std::string_view text) {
    std::string result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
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
    std::vector<PackageFile> files;
    files.push_back({"problem.yaml",
                     "name: " + settings.short_name + "\nlimits:\n  memory: " +
                         std::to_string(settings.memory_limit_mib) + "\n"});
    files.push_back({".timelimit", seconds_value_text(settings.time_limit) + "\n"});
    const std::string data(package_data_folder);
    files.push_back({data.substr(0, data.find('/')) + "/", "", true});
    files.push_back({data + "/", "", true});
    std::vector<int> numbers;
    for (const CaseTexts& texts : cases) {
        numbers.push_back(texts.case_number);
    }
    const std::vector<std::string> names = package_case_names(numbers);
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const std::string stem = data + "/" + names[index];
        files.push_back({stem + std::string(package_input_suffix), judge_text(cases[index].input)});
        files.push_back(
            {stem + std::string(package_answer_suffix), judge_text(cases[index].answer)});
    }
    return files;
}

} // namespace cases
