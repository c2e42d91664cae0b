#include "grading/run_view.hpp"

#include <algorithm>
#include <charconv>

namespace cases {

namespace {

using Kind = ViewStep::Kind;

constexpr std::pair<Kind, const char*> kind_names[] = {
    {Kind::private_mounts, "private-mounts"},
    {Kind::keep, "keep"},
    {Kind::stage, "stage"},
    {Kind::enter_stage, "enter-stage"},
    {Kind::folder, "folder"},
    {Kind::file, "file"},
    {Kind::link, "link"},
    {Kind::bind, "bind"},
    {Kind::lower, "lower"},
    {Kind::tmpfs, "tmpfs"},
    {Kind::cover, "cover"},
    {Kind::cover_file, "cover-file"},
    {Kind::overlay, "overlay"},
    {Kind::proc, "proc"},
    {Kind::read_only, "read-only"},
    {Kind::pivot, "pivot"},
    {Kind::detach_old, "detach-old"},
};

const char* kind_name(Kind kind) {
    for (const auto& [known, name] : kind_names) {
        if (known == kind) {
            return name;
        }
    }
    return "?";
}

// Whether `path` is `folder` or lies below it.
bool at_or_under(const std::string& folder, const std::string& path) {
    if (folder == "/") {
        return !path.empty() && path.front() == '/';
    }
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

// `path` below `folder` (at_or_under), as the rest that follows it: "" or "/a/b".
std::string rest_of(const std::string& folder, const std::string& path) {
    return folder == "/" ? (path == "/" ? "" : path) : path.substr(folder.size());
}

std::string joined(const std::string& folder, const std::string& rest) {
    if (rest.empty()) {
        return folder;
    }
    return folder == "/" ? rest : folder + rest;
}

// The mount that shows `path`: the deepest mount point above it, the last mounted of equals.
const MountEntry* mount_of(const std::vector<MountEntry>& mounts, const std::string& path) {
    const MountEntry* found = nullptr;
    for (const MountEntry& entry : mounts) {
        if (at_or_under(entry.point, path) &&
            (found == nullptr || entry.point.size() >= found->point.size())) {
            found = &entry;
        }
    }
    return found;
}

// Where a folder of a file system lies on it.
struct FilePlace {
    std::string device;
    std::string path;
};

std::optional<FilePlace> file_place(const std::vector<MountEntry>& mounts,
                                    const std::string& path) {
    const MountEntry* mount = mount_of(mounts, path);
    if (mount == nullptr) {
        return std::nullopt;
    }
    return FilePlace{mount->device, joined(mount->root, rest_of(mount->point, path))};
}

// A part of the view and what shows in it.
struct Region {
    enum class Shows { built, machine, nothing };
    std::string point;
    Shows shows;
    std::string source = {}; // where the machine's files come from, for `machine`
    bool with_mounts = false; // the machine's mounts below `source` show too
    bool per_run = false;     // made by the per-run steps
};

// The places where `hidden` shows in `region`: below its source, through the same file system
// seen at the source, and through the mounts below the source where they show.
std::vector<std::string> places_of(const NamedPath& hidden, const Region& region,
                                   const std::vector<MountEntry>& mounts) {
    std::vector<std::string> places;
    const auto add = [&](std::string place) {
        if (std::find(places.begin(), places.end(), place) == places.end()) {
            places.push_back(std::move(place));
        }
    };
    if (at_or_under(region.source, hidden.path)) {
        add(joined(region.point, rest_of(region.source, hidden.path)));
    }
    const auto hidden_place = file_place(mounts, hidden.path);
    const auto source_place = file_place(mounts, region.source);
    if (!hidden_place || !source_place) {
        return places;
    }
    if (hidden_place->device == source_place->device &&
        at_or_under(source_place->path, hidden_place->path)) {
        add(joined(region.point, rest_of(source_place->path, hidden_place->path)));
    }
    if (!region.with_mounts) {
        return places;
    }
    for (const MountEntry& entry : mounts) {
        if (entry.point == region.source || !at_or_under(region.source, entry.point) ||
            entry.device != hidden_place->device) {
            continue;
        }
        const std::string point = joined(region.point, rest_of(region.source, entry.point));
        if (at_or_under(entry.root, hidden_place->path)) {
            add(joined(point, rest_of(entry.root, hidden_place->path)));
        } else if (at_or_under(hidden_place->path, entry.root)) {
            add(point);
        }
    }
    return places;
}

class Planner {
    struct Named {
        NamedPath path;
        int source; // kept by the prepared steps
    };

public:
    explicit Planner(const ViewRequest& request) : request_(request) {}

    ViewPlan plan() {
        plan_prepared();
        // The per-run steps open their sources first, while the prepared view shows them at
        // their places: a first pass finds which, the second writes the steps with them.
        const Snapshot prepared = snapshot();
        out_ = &per_run_;
        collecting_ = true;
        plan_per_run();
        restore(prepared);
        collecting_ = false;
        out_ = &per_run_;
        kept_ = 0;
        for (const std::string& path : run_sources_) {
            keep(path);
        }
        plan_per_run();
        return {prepared_, per_run_};
    }

private:
    // The run's view without what is new for each run, read-only: the root built from the
    // system's folders, /dev, the machine's /proc (below each run's /dev/shm: the kernel lets a
    // run mount a /proc of its own only where a whole one shows), the caller's folder and what the
    // command names, each at its place, and the covers.
    void plan_prepared() {
        out_ = &prepared_;
        add({Kind::private_mounts, "/"});
        keep_sources();
        add({Kind::stage, stage_path, {}, -1, -1, -1, 1 << 20, 1024, 0755});
        add({Kind::enter_stage, stage_path});
        add_region({"/", Region::Shows::built});
        build_system();
        build_devices();
        add({Kind::folder, "/proc"});
        add_region({"/proc", Region::Shows::nothing});
        add({Kind::folder, "/tmp"});
        made_folders_.push_back("/tmp");
        if (caller_shown() && region_of(request_.caller_folder).shows == Region::Shows::built) {
            make_parents(request_.caller_folder, "/");
            add({Kind::folder, request_.caller_folder});
            made_folders_.push_back(request_.caller_folder);
            if (!caller_covered()) {
                add({Kind::bind, request_.caller_folder, {}, caller_source_});
                add_region({request_.caller_folder, Region::Shows::machine,
                            request_.caller_folder, true});
            }
        }
        for (const Named& named : named_) {
            const Region region = region_of(named.path.path);
            if (!covered(named.path.path) && region.shows == Region::Shows::built) {
                bind_back(named.path, named.source, region.point);
            }
        }
        cover_hidden();
        add({Kind::read_only, "/"});
        add({Kind::pivot, "/"});
        add({Kind::detach_old, "/"});
    }

    // What each run gets new, in a copy of the prepared view: its /proc, what it writes to (the
    // private folders and the caller's folder's layer) and what shows in those.
    void plan_per_run() {
        add({Kind::proc, "/proc"});
        const std::uint64_t bytes = request_.folder_bytes;
        mount_fresh("/tmp");
        add({Kind::tmpfs, "/tmp", {}, -1, -1, -1, bytes, inode_cap(bytes), 01777});
        add_region({"/tmp", Region::Shows::built});
        add({Kind::tmpfs, "/dev/shm", {}, -1, -1, -1, bytes, inode_cap(bytes), 01777});
        show_caller_folder();
        for (const Named& named : named_) {
            if (covered(named.path.path)) {
                continue; // bound back into its cover
            }
            const Region region = region_of(named.path.path);
            if (region.shows == Region::Shows::built && region.per_run) {
                bind_back(named.path, run_source(named.path.path), region.point);
                private_read_only_.push_back(named.path.path);
            }
        }
        cover_hidden();
        for (const std::string& path : private_read_only_) {
            add({Kind::read_only, path});
        }
    }

    // What the planner knows of the view, as the prepared steps leave it.
    struct Snapshot {
        std::vector<Region> regions;
        std::vector<std::string> covers;
        std::vector<std::string> made_folders;
    };

    Snapshot snapshot() const { return {regions_, covers_, made_folders_}; }

    void restore(const Snapshot& snapshot) {
        regions_ = snapshot.regions;
        covers_ = snapshot.covers;
        made_folders_ = snapshot.made_folders;
        private_read_only_.clear();
        per_run_.clear();
    }

    bool per_run() const { return out_ == &per_run_; }

    void add(ViewStep step) { out_->push_back(std::move(step)); }

    void add_region(Region region) {
        region.per_run = per_run();
        regions_.push_back(std::move(region));
    }

    int keep(const std::string& path, const std::string& identity = {}) {
        add({Kind::keep, path, identity});
        return kept_++;
    }

    // A source of the per-run steps: a path of the prepared view, opened before any of them.
    int run_source(const std::string& path) {
        const auto found = std::find(run_sources_.begin(), run_sources_.end(), path);
        if (collecting_ && found == run_sources_.end()) {
            run_sources_.push_back(path);
            return static_cast<int>(run_sources_.size()) - 1;
        }
        return static_cast<int>(found - run_sources_.begin());
    }

    // A fresh mount at `path` hides what the view showed there and below.
    void mount_fresh(const std::string& path) {
        const auto below = [&](const std::string& place) { return at_or_under(path, place); };
        std::erase_if(regions_, [&](const Region& region) { return below(region.point); });
        std::erase_if(covers_, below);
        std::erase_if(made_folders_, below);
    }

    void keep_sources() {
        for (const NamedPath& entry : request_.system) {
            if (entry.kind == PathKind::folder) {
                system_sources_.push_back(keep(entry.path, entry.identity));
            } else {
                system_sources_.push_back(-1);
            }
        }
        for (const char* device : run_devices) {
            device_sources_.push_back(keep(std::string("/dev/") + device));
        }
        null_source_ = device_sources_.front();
        proc_source_ = keep("/proc");
        if (caller_shown() && !caller_covered()) {
            caller_source_ = keep(request_.caller_folder, request_.caller_identity);
        }
        for (const NamedPath& entry : request_.named) {
            // A socket or FIFO it names (a setter's own channel to the run) comes along too.
            const bool bindable = entry.kind != PathKind::missing && entry.kind != PathKind::link;
            const bool seen = std::any_of(named_.begin(), named_.end(), [&](const Named& other) {
                return other.path.path == entry.path;
            });
            const bool in_system = std::any_of(
                request_.system.begin(), request_.system.end(), [&](const NamedPath& system) {
                    return system.kind == PathKind::folder && at_or_under(system.path, entry.path);
                });
            // /tmp itself, as /dev and /proc, is the run's own: the machine's is not shown there.
            if (bindable && !seen && !in_system && entry.path != "/" && entry.path != "/tmp" &&
                !at_or_under("/dev", entry.path) && !at_or_under("/proc", entry.path)) {
                named_.push_back({entry, keep(entry.path, entry.identity)});
            }
        }
    }

    void build_system() {
        for (std::size_t index = 0; index < request_.system.size(); ++index) {
            const NamedPath& entry = request_.system[index];
            if (entry.kind == PathKind::link && index < request_.link_targets.size()) {
                add({Kind::link, entry.path, request_.link_targets[index]});
            } else if (entry.kind == PathKind::folder) {
                add({Kind::folder, entry.path});
                add({Kind::bind, entry.path, {}, system_sources_[index]});
                add_region({entry.path, Region::Shows::machine, entry.path, true});
            }
        }
    }

    void build_devices() {
        add({Kind::folder, "/dev"});
        add({Kind::tmpfs, "/dev", {}, -1, -1, -1, 4096, 64, 0755});
        std::size_t index = 0;
        for (const char* device : run_devices) {
            const std::string path = std::string("/dev/") + device;
            add({Kind::file, path});
            add({Kind::bind, path, {}, device_sources_[index++]});
        }
        add({Kind::link, "/dev/fd", "/proc/self/fd"});
        add({Kind::link, "/dev/stdin", "/proc/self/fd/0"});
        add({Kind::link, "/dev/stdout", "/proc/self/fd/1"});
        add({Kind::link, "/dev/stderr", "/proc/self/fd/2"});
        add({Kind::folder, "/dev/shm"});
        add({Kind::folder, machine_proc_path});
        add({Kind::bind, machine_proc_path, {}, proc_source_});
        if (caller_source_ >= 0) {
            add({Kind::folder, lower_path});
            add({Kind::lower, lower_path, {}, caller_source_});
        }
        add_region({"/dev", Region::Shows::nothing});
    }

    // The caller's folder is the run's current one; "/" is the view's own root, and a folder of
    // /dev or /proc stays as the view has it.
    bool caller_shown() const {
        const std::string& folder = request_.caller_folder;
        return !folder.empty() && folder != "/" && !at_or_under("/dev", folder) &&
               !at_or_under("/proc", folder);
    }

    // A current folder in the cases folder or the scratch space shows empty, but for what the
    // command names in it; so does one with a mount below it, which the run's user namespace
    // locks there: the kernel neither binds such a folder alone nor takes it as an overlay's
    // lower layer, and without the run's view no run would be isolated.
    bool caller_covered() const {
        const std::string& folder = request_.caller_folder;
        return std::any_of(request_.hidden.begin(), request_.hidden.end(),
                           [&](const NamedPath& hidden) {
                               return at_or_under(hidden.path, folder);
                           }) ||
               std::any_of(request_.mounts.begin(), request_.mounts.end(),
                           [&](const MountEntry& mount) {
                               return mount.point != folder && at_or_under(folder, mount.point);
                           });
    }

    // The caller's folder behind a private layer, its lower one the caller's folder as the
    // prepared view shows it.
    void show_caller_folder() {
        if (!caller_shown()) {
            return;
        }
        const std::string& folder = request_.caller_folder;
        if (region_of(folder).point == "/tmp") {
            make_parents(folder, "/tmp");
            add({Kind::folder, folder});
        }
        const int lower = caller_covered() ? -1 : run_source(lower_path);
        const std::uint64_t bytes = request_.folder_bytes;
        mount_fresh(folder);
        add({Kind::tmpfs, folder, {}, -1, -1, -1, bytes, inode_cap(bytes), 0755});
        if (caller_covered()) {
            add_region({folder, Region::Shows::built});
            return;
        }
        add({Kind::folder, folder + "/.upper"});
        add({Kind::folder, folder + "/.work"});
        const int upper = keep(folder + "/.upper");
        const int work = keep(folder + "/.work");
        add({Kind::overlay, folder, {}, lower, upper, work});
        add_region({folder, Region::Shows::machine, folder, false});
    }

    void bind_back(const NamedPath& named, int source, const std::string& region_point) {
        make_parents(named.path, region_point);
        add({named.kind == PathKind::folder ? Kind::folder : Kind::file, named.path});
        add({Kind::bind, named.path, {}, source});
        add_region(
            {named.path, Region::Shows::machine, named.path, named.kind == PathKind::folder});
    }

    // Covers each place where a hidden path shows in the regions of these steps, and binds back
    // what the command names in the covers.
    void cover_hidden() {
        std::vector<std::string> made;
        for (std::size_t index = 0, end = regions_.size(); index < end; ++index) {
            const Region region = regions_[index];
            if (region.shows != Region::Shows::machine || region.per_run != per_run()) {
                continue;
            }
            for (const NamedPath& hidden : request_.hidden) {
                for (const std::string& place : places_of(hidden, region, request_.mounts)) {
                    if (std::find(made.begin(), made.end(), place) != made.end() ||
                        covered(place)) {
                        continue;
                    }
                    made.push_back(place);
                    const std::string identity = per_run() ? std::string() : hidden.identity;
                    if (hidden.kind == PathKind::folder) {
                        add({Kind::cover, place, identity, -1, -1, -1, 4096, 64, 0755});
                    } else {
                        add({Kind::cover_file, place, identity,
                             per_run() ? run_source("/dev/null") : null_source_});
                    }
                    covers_.push_back(place);
                    if (per_run()) {
                        private_read_only_.push_back(place);
                    }
                }
            }
        }
        for (const Named& named : named_) {
            for (const std::string& place : made) {
                if (at_or_under(place, named.path.path) && named.path.path != place) {
                    bind_back(named.path, per_run() ? run_source(named.path.path) : named.source,
                              place);
                    break;
                }
            }
        }
    }

    bool covered(const std::string& path) const {
        return std::any_of(covers_.begin(), covers_.end(),
                           [&](const std::string& place) { return at_or_under(place, path); });
    }

    // The region that shows `path`: the deepest, the last made of equals.
    std::size_t region_index(const std::string& path) const {
        std::size_t found = 0;
        for (std::size_t index = 0; index < regions_.size(); ++index) {
            if (at_or_under(regions_[index].point, path) &&
                regions_[index].point.size() >= regions_[found].point.size()) {
                found = index;
            }
        }
        return found;
    }

    const Region& region_of(const std::string& path) const {
        return regions_[region_index(path)];
    }

    // The folders between `top` (there already) and `path`, each made once.
    void make_parents(const std::string& path, const std::string& top) {
        for (std::size_t slash = path.find('/', top == "/" ? 1 : top.size() + 1);
             slash != std::string::npos; slash = path.find('/', slash + 1)) {
            const std::string folder = path.substr(0, slash);
            if (std::find(made_folders_.begin(), made_folders_.end(), folder) ==
                made_folders_.end()) {
                made_folders_.push_back(folder);
                add({Kind::folder, folder});
            }
        }
    }

    const ViewRequest& request_;
    std::vector<ViewStep> prepared_;
    std::vector<ViewStep> per_run_;
    std::vector<ViewStep>* out_ = &prepared_;
    std::vector<Region> regions_;
    std::vector<Named> named_;
    std::vector<int> system_sources_;
    std::vector<int> device_sources_;
    std::vector<std::string> covers_;
    std::vector<std::string> made_folders_;
    std::vector<std::string> private_read_only_;
    std::vector<std::string> run_sources_;
    bool collecting_ = false;
    int kept_ = 0;
    int null_source_ = -1;
    int proc_source_ = -1;
    int caller_source_ = -1;
};

// A mount table field with its \NNN escapes undone.
std::string unescaped_field(std::string_view field) {
    std::string out;
    for (std::size_t at = 0; at < field.size(); ++at) {
        if (field[at] == '\\' && at + 3 < field.size()) {
            unsigned value = 0;
            const auto parsed = std::from_chars(field.data() + at + 1, field.data() + at + 4,
                                                value, 8);
            if (parsed.ptr == field.data() + at + 4) {
                out += static_cast<char>(value);
                at += 3;
                continue;
            }
        }
        out += field[at];
    }
    return out;
}

std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t space = line.find(' ');
        fields.push_back(line.substr(0, space));
        if (space == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(space + 1);
    }
}

} // namespace

std::vector<MountEntry> parse_mount_table(std::string_view text) {
    std::vector<MountEntry> mounts;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::vector<std::string_view> fields = split(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (fields.size() >= 5) {
            mounts.push_back({std::string(fields[2]), unescaped_field(fields[3]),
                              unescaped_field(fields[4])});
        }
    }
    return mounts;
}

std::uint64_t inode_cap(std::uint64_t bytes) {
    return std::max<std::uint64_t>(bytes / 4096, 1024);
}

ViewPlan plan_view(const ViewRequest& request) {
    return Planner(request).plan();
}

std::string describe_view(const std::vector<ViewStep>& steps) {
    std::string text;
    int kept = 0;
    for (const ViewStep& step : steps) {
        text += kind_name(step.kind);
        if (step.kind != Kind::enter_stage && step.kind != Kind::pivot &&
            step.kind != Kind::detach_old && step.kind != Kind::private_mounts) {
            text += " " + step.path;
        }
        if (step.kind == Kind::keep) {
            text += " as #" + std::to_string(kept++);
        }
        if (step.kind == Kind::link) {
            text += " -> " + step.target;
        }
        if (step.kind == Kind::bind || step.kind == Kind::lower || step.kind == Kind::cover_file ||
            step.kind == Kind::overlay) {
            text += " from #" + std::to_string(step.source);
        }
        if (step.kind == Kind::overlay) {
            text += ", writes to #" + std::to_string(step.upper) + " (#" +
                    std::to_string(step.work) + ")";
        }
        if (step.kind == Kind::stage || step.kind == Kind::tmpfs || step.kind == Kind::cover) {
            char mode[8];
            const auto printed = std::to_chars(mode, mode + sizeof mode, step.mode, 8);
            text += ", " + std::to_string(step.bytes) + " bytes, " + std::to_string(step.inodes) +
                    " inodes, mode " + std::string(mode, printed.ptr);
        }
        text += "\n";
    }
    return text;
}

std::string encode_view_step(const ViewStep& step, std::string (*escape)(std::string_view)) {
    return std::string(kind_name(step.kind)) + " " + escape(step.path) + " " +
           escape(step.target) + " " + std::to_string(step.source) + " " +
           std::to_string(step.upper) + " " + std::to_string(step.work) + " " +
           std::to_string(step.bytes) + " " + std::to_string(step.inodes) + " " +
           std::to_string(step.mode);
}

std::optional<ViewStep> decode_view_step(std::string_view line,
                                         std::optional<std::string> (*unescape)(std::string_view)) {
    const std::vector<std::string_view> fields = split(line);
    if (fields.size() != 9) {
        return std::nullopt;
    }
    const auto kind = std::find_if(std::begin(kind_names), std::end(kind_names),
                                   [&](const auto& known) { return fields[0] == known.second; });
    auto path = unescape(fields[1]);
    auto target = unescape(fields[2]);
    const auto index = [](std::string_view text) -> std::optional<int> {
        if (text == "-1") {
            return -1;
        }
        const auto value = plan_number(text);
        return value && *value < 1U << 20 ? std::optional<int>(static_cast<int>(*value))
                                          : std::nullopt;
    };
    const auto source = index(fields[3]);
    const auto upper = index(fields[4]);
    const auto work = index(fields[5]);
    const auto bytes = plan_number(fields[6]);
    const auto inodes = plan_number(fields[7]);
    const auto mode = plan_number(fields[8]);
    if (kind == std::end(kind_names) || !path || !target || !source || !upper || !work ||
        !bytes || !inodes || !mode || *mode > 07777) {
        return std::nullopt;
    }
    return ViewStep{kind->first, std::move(*path), std::move(*target), *source, *upper, *work,
                    *bytes, *inodes, static_cast<std::uint32_t>(*mode)};
}

std::optional<std::uint64_t> plan_number(std::string_view text) {
    std::uint64_t value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace cases
