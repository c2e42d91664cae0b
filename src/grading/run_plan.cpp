/*
 * Works out the kernel limits of a run, tells where the caller's own hard limits fall short of
 * them, and carries the whole plan as text from one process to another. The text holds one "KEY
 * VALUE" line per field or list element: `encode_plan` writes the lines, and `decode_plan` takes
 * them apart through `PlanReader`. The two share their key names and the escaping of paths and
 * words, so a field added to one must be added to the other.
 */
#include "grading/run_plan.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace cases {

namespace {

// The highest value means no limit at all, so a result that reaches it becomes one less and stays
// a finite limit.
std::uint64_t clamp_below_infinity(std::uint64_t value) {
    return std::min(value, unlimited - 1);
}

struct LimitName {
    const char* what;
    const char* shell_option;
    const char* unit;
};

// None when the need fits, an equal limit included. A need of 64 against an own limit of 32 gives
// "the hard open files limit (ulimit -n) is 32 descriptors, below the 64 descriptors a run needs;
// raise it".
std::optional<std::string> beyond(std::uint64_t needed, std::uint64_t own, LimitName name) {
    if (own == unlimited || needed <= own) {
        return std::nullopt;
    }
    return std::string("the hard ") + name.what + " limit (ulimit " + name.shell_option + ") is " +
           std::to_string(own) + " " + name.unit + ", below the " + std::to_string(needed) + " " +
           name.unit + " a run needs; raise it";
}

// Every byte outside the printable range, and the escape itself, as \xHH.
std::string escaped(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative, pass for a control
        // character and give a negative index into `digits`.
        const auto byte = static_cast<unsigned char>(c);
        // The space is escaped too, so "a b" becomes "a\x20b", and no line end within a name can
        // end its plan line early.
        if (byte <= ' ' || byte >= 0x7F || c == '\\') {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// The inverse of `escaped`; none when a backslash does not begin a full \xHH.
std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\') {
            out += text[at];
            continue;
        }
        unsigned value = 0;
        // The size is tested before the pointers are formed, and the parse must reach the end of
        // both digits: "\x4G" stops after the 4 and is refused, as is "\x4" at the end of the
        // text.
        if (text.substr(at + 1, 1) != "x" || text.size() < at + 4 ||
            std::from_chars(text.data() + at + 2, text.data() + at + 4, value, 16).ptr !=
                text.data() + at + 4) {
            return std::nullopt;
        }
        out += static_cast<char>(value);
        // With the loop's own step this passes the four characters of the escape.
        at += 3;
    }
    return out;
}

// The lines of the text, each "KEY VALUE".
class PlanReader {
public:
    // Only a view is kept, and the keys and values handed out point into the same text, which must
    // outlive them.
    explicit PlanReader(std::string_view text) : rest_(text) {}

    bool next(std::string_view& key, std::string_view& value) {
        if (rest_.empty()) {
            return false;
        }
        const std::size_t end = rest_.find('\n');
        const std::string_view line = rest_.substr(0, end);
        // The last line may lack its line end: the search then finds nothing and the rest is taken
        // whole.
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        const std::size_t space = line.find(' ');
        key = line.substr(0, space);
        // Split at the first space only, so a value may hold spaces itself, as the two numbers of
        // a limit do.
        value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        return true;
    }

private:
    std::string_view rest_;
};

} // namespace

KernelLimits kernel_limits(const RunLimits& limits) {
    // Rounded up before the extra second: 1.5 s gives 2 + 1 = 3 as the soft limit and 4 as the
    // hard one. The kernel sends SIGXCPU at the soft limit and SIGKILL at the hard one.
    const auto cpu_seconds = static_cast<std::uint64_t>(
        std::chrono::ceil<std::chrono::seconds>(limits.cpu_time).count() + 1);
    // A memory limit of 256 MiB gives 1 GiB + 1 GiB = 2 GiB; the fixed part leaves room for
    // mappings that are reserved but hardly touched.
    const std::uint64_t address_space =
        clamp_below_infinity(limits.memory_bytes * 4 + (std::uint64_t{1} << 30));
    // One byte of room, so that an output of exactly the cap is told from one cut at the cap.
    const std::uint64_t file_size = clamp_below_infinity(limits.output_bytes + 1);
    // The run's init is one of the processes its user has in the run's namespace.
    const std::uint64_t processes = limits.processes + 1;
    const std::uint64_t stack = clamp_below_infinity(limits.memory_bytes);
    // In the order of the fields of `KernelLimits`: all are pairs of the same type, so a swapped
    // pair would still compile.
    return {{cpu_seconds, cpu_seconds + 1},
            {address_space, address_space},
            {file_size, file_size},
            {processes, processes},
            {run_descriptor_limit, run_descriptor_limit},
            {stack, stack}};
}

// Stops at the first limit that falls short, so a caller who raises that one may next be told of
// another.
std::optional<std::string> limits_beyond_own(const KernelLimits& needed, const OwnLimits& own,
                                             bool with_processes) {
    if (auto message = beyond(needed.file_size_bytes.hard, own.file_size_bytes,
                              {"file size", "-f", "bytes"})) {
        return message;
    }
    if (auto message = beyond(needed.cpu_seconds.hard, own.cpu_seconds, {"CPU time", "-t", "s"})) {
        return message;
    }
    if (auto message = beyond(needed.address_space_bytes.hard, own.address_space_bytes,
                              {"address space", "-v", "bytes"})) {
        return message;
    }
    if (auto message = beyond(needed.descriptors.hard, own.descriptors,
                              {"open files", "-n", "descriptors"})) {
        return message;
    }
    if (auto message = beyond(needed.stack_bytes.hard, own.stack_bytes,
                              {"stack", "-s", "bytes"})) {
        return message;
    }
    if (with_processes) {
        return beyond(needed.processes.hard, own.processes, {"process", "-u", "processes"});
    }
    return std::nullopt;
}

// The kernel's fields are the first id inside, the first id outside and the count: 1000 gives "0
// 1000 1", a single id mapped.
std::string id_map_line(std::uint32_t outer) {
    return "0 " + std::to_string(outer) + " 1";
}

std::vector<std::string> judge_environment(const std::string& working_folder,
                                           const std::vector<std::string>& passed) {
    std::vector<std::string> environment = {
        "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + working_folder, "TMPDIR=/tmp",
        "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    for (const std::string& variable : passed) {
        // The name keeps its '=', so that LANG= does not also remove a LANGUAGE=. A variable
        // passed twice keeps its last value, since the first is already in the list by then.
        const std::string name = variable.substr(0, variable.find('=') + 1);
        std::erase_if(environment,
                      [&](const std::string& given) { return given.starts_with(name); });
        environment.push_back(variable);
    }
    return environment;
}

// Steps of the view, words and variables are lists whose order is that of their lines. The other
// fields are known by their key alone and could stand anywhere.
std::string encode_plan(const RunPlan& plan) {
    std::string text = "isolated " + std::string(plan.isolated ? "1" : "0") + "\n";
    for (const ViewStep& step : plan.view.prepared) {
        text += "prepared-view " + encode_view_step(step, escaped) + "\n";
    }
    for (const ViewStep& step : plan.view.per_run) {
        text += "run-view " + encode_view_step(step, escaped) + "\n";
    }
    text += "folder " + escaped(plan.working_folder) + "\n";
    const std::pair<const char*, KernelLimit> limits[] = {
        {"cpu", plan.limits.cpu_seconds},
        {"address-space", plan.limits.address_space_bytes},
        {"file-size", plan.limits.file_size_bytes},
        {"processes", plan.limits.processes},
        {"descriptors", plan.limits.descriptors},
        {"stack", plan.limits.stack_bytes},
    };
    for (const auto& [name, limit] : limits) {
        text += std::string(name) + " " + std::to_string(limit.soft) + " " +
                std::to_string(limit.hard) + "\n";
    }
    // An empty argument still gets its line, "word " with nothing after it, and so keeps its place
    // among the arguments.
    for (const std::string& word : plan.command) {
        text += "word " + escaped(word) + "\n";
    }
    for (const std::string& variable : plan.environment) {
        text += "env " + escaped(variable) + "\n";
    }
    text += "shared-memory-bytes " + std::to_string(plan.shared_memory_bytes) + "\n";
    text += "last " + std::string(plan.last ? "1" : "0") + "\n";
    return text;
}

// Fields without a line keep the defaults of `RunPlan`, except the folder, which must be there.
// One malformed line makes the whole result none, so no caller sees a plan read halfway.
std::optional<RunPlan> decode_plan(std::string_view text) {
    RunPlan plan;
    PlanReader reader(text);
    std::string_view key;
    std::string_view value;
    while (reader.next(key, value)) {
        if (key == "prepared-view" || key == "run-view") {
            auto step = decode_view_step(value, unescaped);
            if (!step) {
                return std::nullopt;
            }
            (key == "run-view" ? plan.view.per_run : plan.view.prepared)
                .push_back(std::move(*step));
            continue;
        }
        if (key == "folder" || key == "word" || key == "env") {
            auto path = unescaped(value);
            if (!path) {
                return std::nullopt;
            }
            if (key == "folder") {
                plan.working_folder = std::move(*path);
            } else if (key == "word") {
                plan.command.push_back(std::move(*path));
            } else {
                plan.environment.push_back(std::move(*path));
            }
            continue;
        }
        // Null means that the key names no limit, and the line goes on to the single figures
        // below.
        KernelLimit* limit = key == "cpu"             ? &plan.limits.cpu_seconds
                             : key == "address-space" ? &plan.limits.address_space_bytes
                             : key == "file-size"     ? &plan.limits.file_size_bytes
                             : key == "processes"     ? &plan.limits.processes
                             : key == "descriptors"   ? &plan.limits.descriptors
                             : key == "stack"         ? &plan.limits.stack_bytes
                                                      : nullptr;
        if (limit != nullptr) {
            const std::size_t space = value.find(' ');
            const auto soft = plan_number(value.substr(0, space));
            // Both numbers are required: "cpu 3" has no space in its value, gets no hard limit and
            // is refused.
            const auto hard = space == std::string_view::npos
                                  ? std::nullopt
                                  : plan_number(value.substr(space + 1));
            if (!soft || !hard) {
                return std::nullopt;
            }
            *limit = {*soft, *hard};
            continue;
        }
        const auto figure = plan_number(value);
        if (!figure) {
            return std::nullopt;
        }
        // A flag other than 0 or 1 fails its condition and falls through to the last branch, which
        // refuses it like an unknown key.
        if (key == "isolated" && *figure <= 1) {
            plan.isolated = *figure == 1;
        } else if (key == "last" && *figure <= 1) {
            plan.last = *figure == 1;
        } else if (key == "shared-memory-bytes") {
            plan.shared_memory_bytes = *figure;
        } else {
            return std::nullopt;
        }
    }
    // Empty text has no line to fail on and is caught here.
    if (plan.working_folder.empty()) {
        return std::nullopt;
    }
    return plan;
}

} // namespace cases
