/*
 * Runs the folder check through a source that passes each load on and keeps a copy of the case
 * files it returns. The check and the package thus share one reading of each file. The copies are
 * collected by case number under a mutex and handed over once the check has returned.
 */
#include "packaging/checked_cases.hpp"

#include "case_files/case_format.hpp"
#include "failure.hpp"

#include <map>
#include <mutex>

namespace cases {

namespace {

// The check reads on several threads at once.
class KeepingSource final : public CaseFileSource {
public:
    explicit KeepingSource(CaseFileSource& files) : files_(files) {}

    std::string load(const std::filesystem::path& path, std::string_view name,
                     std::size_t size_limit) override {
        std::string content = files_.load(path, name, size_limit);
        if (const auto case_file = parse_case_file_name(name)) {
            // Taken after the load, so threads wait for each other only while storing, not while
            // reading.
            const std::lock_guard lock(mutex_);
            CaseTexts& texts =
                kept_.try_emplace(case_file->case_number, CaseTexts{case_file->case_number, "", ""})
                    .first->second;
            (case_file->kind == CaseFileKind::input ? texts.input : texts.answer) = content;
        }
        return content;
    }

    std::vector<CaseTexts> kept() const {
        std::vector<CaseTexts> cases;
        for (const auto& [number, texts] : kept_) {
            cases.push_back(texts);
        }
        return cases;
    }

private:
    CaseFileSource& files_;
    std::mutex mutex_;
    std::map<int, CaseTexts> kept_;
};

} // namespace

CheckedFolder check_for_package(const std::filesystem::path& folder, CaseFileSource& files,
                                DrawSource& draws, unsigned threads, Report& report) {
    KeepingSource keeping(files);
    CheckedFolder checked;
    checked.status = check_folder(folder, keeping, draws, threads, report);
    // Taken whatever the status is, so a failed check can leave cases missing or half filled.
    checked.cases = keeping.kept();
    return checked;
}

} // namespace cases
