#include "grading/process_figures.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace cases {

namespace {

// The next space-separated field of `text` as a number, or none.
template <typename Number>
std::optional<Number> take_number(std::string_view& text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    Number value{};
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr == text.data()) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(parsed.ptr - text.data()));
    if (!text.empty() && text.front() != ' ' && text.front() != '\n') {
        return std::nullopt;
    }
    return value;
}

bool skip_fields(std::string_view& text, int count) {
    for (int field = 0; field < count; ++field) {
        if (!take_number<long long>(text)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<ProcessFigures> parse_stat(std::string_view stat) {
    ProcessFigures figures;
    std::string_view rest = stat;
    const auto pid = take_number<int>(rest);
    // The name ends at the last parenthesis; the state letter follows it.
    const std::size_t name_end = stat.rfind(')');
    if (!pid || name_end == std::string_view::npos || stat.size() < name_end + 4) {
        return std::nullopt;
    }
    figures.pid = *pid;
    rest = stat.substr(name_end + 4);
    // Fields 4 and 5: the parent, the process group; 6 to 13 skipped; 14 to 17: utime, stime,
    // cutime, cstime.
    const auto parent = take_number<int>(rest);
    const auto group = take_number<int>(rest);
    if (!parent || !group || !skip_fields(rest, 8)) {
        return std::nullopt;
    }
    figures.group = *group;
    const auto user = take_number<std::uint64_t>(rest);
    const auto system = take_number<std::uint64_t>(rest);
    const auto children_user = take_number<std::uint64_t>(rest);
    const auto children_system = take_number<std::uint64_t>(rest);
    if (!user || !system || !children_user || !children_system) {
        return std::nullopt;
    }
    figures.own_ticks = *user + *system;
    figures.children_ticks = *children_user + *children_system;
    return figures;
}

std::optional<std::uint64_t> parse_resident_pages(std::string_view statm) {
    const auto size = take_number<std::uint64_t>(statm);
    const auto resident = take_number<std::uint64_t>(statm);
    if (!size || !resident) {
        return std::nullopt;
    }
    return resident;
}

std::optional<std::uint64_t> parse_proportional_kib(std::string_view smaps_rollup) {
    constexpr std::string_view key = "\nPss:";
    const std::size_t found = smaps_rollup.find(key);
    if (found == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = smaps_rollup.substr(found + key.size());
    const auto kib = take_number<std::uint64_t>(rest);
    if (!kib || rest.substr(0, 3) != " kB") {
        return std::nullopt;
    }
    return kib;
}

std::uint64_t proportional_part(std::optional<std::uint64_t> proportional_kib, int error,
                                std::uint64_t resident_bytes) {
    if (proportional_kib) {
        return *proportional_kib * 1024;
    }
    return error == ESRCH ? 0 : resident_bytes;
}

std::uint64_t charged_memory(std::uint64_t resident, std::optional<ProportionalLook>& basis) {
    if (!basis) {
        return resident;
    }
    if (resident < basis->resident) {
        basis = ProportionalLook{std::min(basis->proportional, resident), resident};
    }
    return basis->proportional + (resident - basis->resident);
}

bool proportional_look_due(std::uint64_t resident, std::uint64_t charge,
                           const std::optional<ProportionalLook>& basis, std::uint64_t limit) {
    const std::uint64_t step = std::max<std::uint64_t>(limit / 16, 1 << 20);
    // A page shared at the last look and written since is a copy of its own in each process that
    // wrote it, and no resident set grows by it: while the charge is a step below the resident
    // sum, every look may hide that much, and is a proportional one.
    return charge > limit || resident > (basis ? basis->resident : 0) + step ||
           resident > charge + step;
}

RunFigures run_figures(const std::vector<ProcessFigures>& processes, int init) {
    RunFigures run;
    for (const ProcessFigures& process : processes) {
        run.ticks += process.children_ticks;
        if (process.pid != init) {
            run.ticks += process.own_ticks;
            run.resident_pages += process.resident_pages;
            ++run.processes;
        }
    }
    return run;
}

} // namespace cases
